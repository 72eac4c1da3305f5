#include "uci/startup.h"

#include "core/attacks.h"
#include "core/position.h"
#include "eval/weights.h"
#include "search/search.h"
#include "search/tt.h"

void initGlobalTables() {
  initAttackTables();
  initZobrist();
  init_weights();
  init_reduction_table();
  tt().resize_mib(32);
}
