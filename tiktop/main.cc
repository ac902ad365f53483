// tiktop: writes a bulletin of the board's most downloaded files from the counts in its lists.
#include "common/run/run_main.h"
#include "tiktop/tiktop.h"

int main(int argc, char** argv) {
  return tik::RunMain("tiktop", argc, argv, tik::tiktop::RunTiktop);
}
