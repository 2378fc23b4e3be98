/*
 * Holds the replaceable call table; its empty defaults let each hook be called without a null
 * check.
 */
#include "battle/battlehooks.h"

const BattleHooks default_battle_hooks = {
    // Up-calls
    .QUEUE_FADE_IN = [](int32_t, int32_t) {},
    .CHECK_FOR_QUEUED_FADE_IN = [] {},
    .TRY_RELOAD_LUMPS_ANYWHERE = [] {},
};

BattleHooks battle_hooks = default_battle_hooks;

void reset_battle_hooks() { battle_hooks = default_battle_hooks; }
