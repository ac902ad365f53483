// tikflip: moves the download counts at the end of every FILES.BBS line named in AREAS.CTL to
// the start form after the file name.
#include "common/run/run_main.h"
#include "tikflip/tikflip.h"

int main(int argc, char** argv) {
  return tik::RunMain("tikflip", argc, argv, tik::tikflip::RunTikflip);
}
