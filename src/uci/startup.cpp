#include "uci/startup.h"

#include "core/attacks.h"
#include "core/position.h"

void initGlobalTables() {
  initAttackTables();
  initZobrist();
}
