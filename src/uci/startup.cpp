#include "uci/startup.h"

#include "core/attacks.h"
#include "core/position.h"
#include "eval/weights.h"

void initGlobalTables() {
  initAttackTables();
  initZobrist();
  init_weights();
}
