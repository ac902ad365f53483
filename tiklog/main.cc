// tiklog: raises the download counts in the board's FILES.BBS lists from its activity log.
#include "common/run/run_main.h"
#include "tiklog/tiklog.h"

int main(int argc, char** argv) {
  return tik::RunMain("tiklog", argc, argv, tik::tiklog::RunTiklog);
}
