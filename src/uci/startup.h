#pragma once
// The fixed start-up steps that build the global tables, shared by the executable and tests.

void initGlobalTables();
