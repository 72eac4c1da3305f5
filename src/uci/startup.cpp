#include "uci/startup.h"

#include "core/attacks.h"
#include "core/position.h"
#include "eval/weights.h"
#include "search/tt.h"

void initGlobalTables() {
  initAttackTables();
  initZobrist();
  init_weights();
  tt().resize_mib(32);
}
