// A game with a shop end to end: Wren starts west of a trader on a 16 x 10
// field, hurt and with money and a Herb; talking to the trader opens shop 0,
// which offers Buy, Sell, Hire, Inn, Equip and Save: a Gem of stock 2 and
// Ash for hire, and a night at the inn.
#pragma once

#include "support/gamebuilder.h"

#include <cstdint>

// Wren's tile at the start, the trader's tile (Wren walks one tile east and
// faces it).
inline constexpr int32_t kShopStartX = 4, kShopStartY = 5, kShopTraderX = 6;
// What the new-game script leaves: gold, Wren's HP of 50.
inline constexpr int32_t kShopStartGold = 100, kShopWrenHp = 20;
// Prices: the Gem, hiring Ash, the inn; the Herb sells for half its value.
inline constexpr int32_t kShopGemPrice = 10, kShopAshPrice = 20, kShopInnPrice = 5, kShopHerbValue = 8;
inline constexpr int32_t kShopGemStock = 2;

GameBuilder shop_game();
