#include "map/herotick.h"

#include "gamedata/gen.h"
#include "gamedata/walkabout.h"
#include "map/harm.h"
#include "map/mapgeometry.h"
#include "map/walkers.h"
#include "script/triggers.h"
#include "state/currentmap.h"
#include "state/gameglobals.h"
#include "state/gamehooks.h"
#include "state/gamestate.h"
#include "state/herowalkers.h"
#include "state/partyupdates.h"
#include "state/vehiclestate.h"
#include "support/mapbuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kUseScript = 7;

NpcDefinition npc_def(int32_t activation, int32_t push = 0) {
  NpcDefinition d;
  d.activation = activation;
  d.push = push;
  d.script = kUseScript;  // a use shows up as its script queued with the NPC's reference
  return d;
}

// The NPCs used since the queue was last emptied, in order, as "use <instance>".
std::vector<std::string> uses() {
  std::vector<std::string> out;
  for (const auto& f : script_play.script_queue)
    if (f->trigger_type == "NPC") out.push_back("use " + std::to_string(-1 - f->args[1]));
  return out;
}

constexpr int32_t kUseKey = 0, kTouch = 1, kStepOn = 2;

// The trigger queue but the uses as "script kind 'location' [checked] priority args".
std::vector<std::string> queued_triggers() {
  std::vector<std::string> out;
  for (const auto& f : script_play.script_queue) {
    if (f->trigger_type == "NPC") continue;
    std::string line = std::to_string(f->script_id) + " " + f->trigger_type + " '" + f->trigger_loc + "'" +
                       (f->double_trigger_check ? " checked" : "") + " p" + std::to_string(f->priority) + " args";
    for (int32_t i = 0; i < f->argc; i++) line += " " + std::to_string(f->args[i]);
    out.push_back(line);
  }
  return out;
}

class HeroTickTest : public testing::Test {
 protected:
  void SetUp() override { DEQUEUE_SCRIPTS(); }

  // Heroes in active slots 0 .. n-1 with 100 of 100 hit points, on the ranks.
  static void party(int32_t n) {
    for (int32_t s = 0; s < n; ++s) {
      GAMESTATE.party[s].id = s;
      GAMESTATE.party[s].cur[0] = GAMESTATE.party[s].max[0] = 100;
    }
    UPDATE_HEROW_ON_PARTY_CHANGE();
  }
  // The leader on tile (x, y) facing dir with the trail collapsed, speed 4.
  static void place(int32_t x, int32_t y, int32_t dir = 2) { INIT_WALKERS(x * 20, y * 20, dir); }
  // The leader's x or y movement each tick until its step ends (at most 30).
  static std::vector<int32_t> moves() {
    std::vector<int32_t> out;
    for (int32_t t = 0; t < 30 && !WALKER_ON_TILE(0); ++t) {
      const XYPair before = HEROPOS(0);
      UPDATE_HEROES(false);
      out.push_back(std::abs(HEROX(0) - before.x) + std::abs(HEROY(0) - before.y));
    }
    return out;
  }
  static void tick(int32_t n = 1) {
    for (int32_t i = 0; i < n; ++i) UPDATE_HEROES(false);
  }
  static void suspend(int32_t bit) { gamedata_game.gen[genSuspendBits] |= 1 << bit; }
};

TEST_F(HeroTickTest, ALeaderWalksOneTileAtItsSpeed) {
  const struct {
    int32_t speed;
    std::vector<int32_t> moves;
  } cases[] = {
      {3, {3, 3, 3, 3, 3, 3, 2}}, {4, {4, 4, 4, 4, 4}}, {7, {7, 7, 6}}, {20, {20}}, {25, {20}},
      {0, {0}}, {-2, {0}},  // the step is cancelled
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    MapBuilder({"....", "...."}).gmap(14, 9).install();
    party(1);
    place(1, 1);
    DEQUEUE_SCRIPTS();
    state_game.herow[0].speed = c.speed;
    SET_LEADER_STEP(false, -20, 1);
    EXPECT_EQ(moves(), c.moves);
    const bool walked = c.speed > 0;
    EXPECT_EQ(HEROX(0), walked ? 40 : 20);
    EXPECT_TRUE(WALKER_ON_TILE(0));
    // One arrival, after the last pixel.
    EXPECT_EQ(queued_triggers().size(), walked ? 1u : 0u);
  }
}

TEST_F(HeroTickTest, WallsStopAStepOnlyWhereATileBegins) {
  // Walls on the right of tiles 1 and 2 of row 0.
  const struct {
    int32_t speed;
    bool herowalls_suspended;
    int32_t start_x, end_x;
  } cases[] = {
      {4, false, 0, 20},   // two tiles: the second start (xgo 20) meets the wall
      {5, false, 0, 20},
      {3, false, 0, 40},   // 37, 34, ... 22, 19: never a whole tile, so never tested again
      {4, false, 20, 20},  // the first tile's wall stops it at once
      {4, true, 20, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " from " + std::to_string(c.start_x));
    MapBuilder({".>>..", "....."}).install();
    gamedata_game.gen[genSuspendBits] = 0;
    if (c.herowalls_suspended) suspend(3);
    party(1);
    INIT_WALKERS(c.start_x, 0, 1);
    state_game.herow[0].speed = c.speed;
    SET_LEADER_STEP(false, -40, 1);
    tick(30);
    EXPECT_EQ(HEROX(0), c.end_x);
  }
}

TEST_F(HeroTickTest, TheMapEdgeStopsTheLeaderAndAWrappingMapCarriesItRound) {
  MapBuilder({"...", "..."}).install();
  party(1);
  place(2, 0);
  SET_LEADER_STEP(false, -20, 1);
  tick(10);
  EXPECT_EQ(HEROX(0), 40);
  MapBuilder({"...", "..."}).wraps().install();
  SET_LEADER_STEP(false, -20, 1);
  tick(10);
  EXPECT_EQ(HEROX(0), 0);
  EXPECT_TRUE(WALKER_ON_TILE(0));
}

TEST_F(HeroTickTest, StandingNpcsObstructUnlessTheyAreNotObstructionsOrStepOn) {
  const struct {
    const char* name;
    int32_t activation;
    bool not_obstruction, obstruction_suspended;
    int32_t end_x;
  } cases[] = {
      {"use-key NPC", kUseKey, false, false, 20},
      {"not an obstruction", kUseKey, true, false, 40},
      {"step-on NPC", kStepOn, false, false, 40},
      {"obstruction suspended", kUseKey, false, true, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gamedata_game.gen[genSuspendBits] = c.obstruction_suspended ? 1 << 2 : 0;
    NpcInstance n;
    n.x = 40;
    n.id = 1;
    n.not_obstruction = c.not_obstruction;
    MapBuilder({"....", "...."}).npc_def(npc_def(c.activation)).npc_instance(n).install();
    party(1);
    place(1, 0, 1);
    SET_LEADER_STEP(false, -20, 1);
    tick(10);
    EXPECT_EQ(HEROX(0), c.end_x);
  }
}

TEST_F(HeroTickTest, PushingNpcsByFacingAndPushability) {
  const struct {
    int32_t push, facing;
    bool walled, bug_bit;
    XYPair npc_go;
  } cases[] = {
      {2, 3, false, false, {0, 0}},  // up and down only: facing left pushes nothing
      {1, 3, false, false, {20, 0}},
      {3, 1, false, false, {-20, 0}},
      {5, 3, false, false, {0, 0}},  // right only
      {4, 0, false, false, {0, 20}},
      {6, 2, false, false, {0, -20}},
      {1, 3, true, false, {0, 0}},   // a wall on the NPC's left blocks the pushed step
      {1, 3, true, true, {20, 0}},   // bit 16: the pushed step isn't tested
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("push " + std::to_string(c.push) + " facing " + std::to_string(c.facing));
    SETPREFBIT(16, c.bug_bit);
    // The NPC on tile (2, 2); the hero next to it on the side it faces from.
    XYPair hero{2, 2};
    AHEADXY(hero, c.facing ^ 2, 1);
    std::vector<std::string> art(5, ".....");
    if (c.walled) art[2] = "..<..";
    MapBuilder(art).npc_def(npc_def(kUseKey, c.push)).npc(0, {2, 2}).install();
    party(1);
    place(hero.x, hero.y, c.facing);
    HEROMOVE_WALK_AHEAD(0);
    DEQUEUE_SCRIPTS();
    tick();
    EXPECT_EQ(HEROPOS(0).x, hero.x * 20);  // the hero stops
    EXPECT_EQ(HEROPOS(0).y, hero.y * 20);
    EXPECT_EQ(state_play.npc[0].xgo, c.npc_go.x);
    EXPECT_EQ(state_play.npc[0].ygo, c.npc_go.y);
  }
}

TEST_F(HeroTickTest, TouchNpcsReachedInOneTickAreAllUsedInIndexOrder) {
  // Two non-obstructing touch NPCs the leader reaches: one standing on its
  // target tile (2, 0), one walking up into it; an obstructing use-key NPC
  // elsewhere in slot 0.
  NpcInstance walking, standing, other;
  standing.x = 40;
  standing.id = 1;
  standing.not_obstruction = true;
  walking = standing;
  walking.y = 20;
  walking.ygo = 20;
  other.x = 0;
  other.y = 60;
  other.id = 2;
  MapBuilder({".....", ".....", ".....", "....."})
      .npc_def(npc_def(kTouch))
      .npc_def(npc_def(kUseKey))
      .npc_instance(other)
      .npc_instance(walking)
      .npc_instance(standing)
      .install();
  party(1);
  place(1, 0, 1);
  SET_LEADER_STEP(false, -20, 1);
  tick();
  EXPECT_EQ(uses(), (std::vector<std::string>{"use 1", "use 2"}));
  EXPECT_EQ(HEROX(0), 24);  // they don't obstruct: the leader keeps walking

  // An obstructing touch NPC is used and stops the leader.
  state_play.npc[1].id = 0;
  state_play.npc[2].not_obstruction = false;
  place(1, 0, 1);
  DEQUEUE_SCRIPTS();
  SET_LEADER_STEP(false, -20, 1);
  tick();
  EXPECT_EQ(uses(), (std::vector<std::string>{"use 2"}));  // no step, so no arrival
  EXPECT_EQ(HEROX(0), 20);
}

TEST_F(HeroTickTest, StepOnNpcsNeedTheExactPixel) {
  NpcInstance arriving;
  arriving.x = 50;  // still walking onto tile 2
  arriving.xgo = 10;
  arriving.id = 1;
  MapBuilder({".....", "....."}).npc_def(npc_def(kStepOn)).npc(0, {2, 0}).npc_instance(arriving).install();
  party(1);
  place(1, 0, 1);
  SET_LEADER_STEP(false, -20, 1);
  tick(5);
  EXPECT_EQ(uses(), (std::vector<std::string>{"use 0"}));

  // Suspended obstruction suspends step-on NPCs too.
  DEQUEUE_SCRIPTS();
  suspend(2);
  UPDATE_HEROES(true);
  EXPECT_EQ(uses(), std::vector<std::string>{});

  // While riding: never the vehicle's own NPC, others only when the vehicle allows it.
  gamedata_game.gen[genSuspendBits] = 0;
  state_play.vstate.active = -1;
  state_play.vstate.npc = 0;
  state_play.vstate.definition.step_on_npcs = true;
  DEQUEUE_SCRIPTS();
  UPDATE_HEROES(true);
  EXPECT_EQ(uses(), std::vector<std::string>{});
  NpcInstance second = state_play.npc[0];
  state_play.npc[2] = second;
  DEQUEUE_SCRIPTS();
  UPDATE_HEROES(true);
  EXPECT_EQ(uses(), (std::vector<std::string>{"use 2"}));
  state_play.vstate.definition.step_on_npcs = false;
  DEQUEUE_SCRIPTS();
  UPDATE_HEROES(true);
  EXPECT_EQ(uses(), std::vector<std::string>{});
}

TEST_F(HeroTickTest, ForcedArrivalWithoutAStepSkipsDoorsOnly) {
  MapBuilder({"....", "...."}).npc_def(npc_def(kStepOn)).npc(0, {1, 1}).gmap(14, 6).install();
  GAMESTATE.map.current_map = 3;
  party(1);
  place(1, 1, 3);
  UPDATE_HEROES(true);
  EXPECT_EQ(uses(), (std::vector<std::string>{"use 0"}));
  EXPECT_EQ(queued_triggers(), (std::vector<std::string>{"6 eachstep 'map 3' checked p0 args 1 1 3"}));
  // Unforced and standing still: nothing arrives.
  DEQUEUE_SCRIPTS();
  UPDATE_HEROES(false);
  EXPECT_TRUE(uses().empty());
  // Forced in the middle of a step: nothing either.
  state_game.herow[0].speed = 3;
  SET_LEADER_STEP(true, 20, 0);
  UPDATE_HEROES(false);
  DEQUEUE_SCRIPTS();
  UPDATE_HEROES(true);
  EXPECT_TRUE(uses().empty());
}

TEST_F(HeroTickTest, EachStepScriptFromTheMapOrTheGameDefault) {
  const struct {
    int32_t map_setting, game_default;
    int32_t script;
  } cases[] = {{5, 8, 5}, {0, 8, 8}, {-1, 8, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map_setting);
    MapBuilder({"...", "..."}).gmap(14, c.map_setting).install();
    gamedata_game.gen[216] = c.game_default;
    party(1);
    place(0, 0);
    DEQUEUE_SCRIPTS();
    UPDATE_HEROES(true);
    EXPECT_EQ(uses(), std::vector<std::string>{});
    const std::vector<std::string> queued = queued_triggers();
    if (c.script) {
      ASSERT_EQ(queued.size(), 1u);
      EXPECT_EQ(queued[0].rfind(std::to_string(c.script) + " eachstep ", 0), 0u) << queued[0];
    } else {
      EXPECT_TRUE(queued.empty()) << testing::PrintToString(queued);
    }
    DEQUEUE_SCRIPTS();
  }
}

TEST_F(HeroTickTest, FollowersWalkTheTrailAndArriveWithTheLeader) {
  SETPREFBIT(1, true);
  MapBuilder({"......", "......"}).install();
  party(3);
  place(1, 0, 1);
  for (int32_t t = 0; t < 2; ++t) {
    SET_LEADER_STEP(false, -20, 1);
    tick(5);
  }
  EXPECT_EQ(HEROX(0), 60);
  EXPECT_EQ(HEROX(1), 40);  // five points (one tile) behind
  EXPECT_EQ(HEROX(2), 20);
  EXPECT_EQ(HERODIR(1), 1);
  // Followers animate with the leader.
  EXPECT_EQ(state_game.herow[1].wtog, state_game.herow[0].wtog);

  // Suspended, the trail stays and each rank walks its own step.
  suspend(5);
  SET_LEADER_STEP(false, -20, 1);
  state_game.herow[1].xgo = -20;
  tick(5);
  EXPECT_EQ(HEROX(0), 80);
  EXPECT_EQ(HEROX(1), 60);
  EXPECT_EQ(HEROX(2), 20);
  EXPECT_EQ(state_play.cats[1].x, 56);  // the trail didn't shift
  EXPECT_EQ(GAMESTATE.stillticks[0], 0);
  EXPECT_EQ(GAMESTATE.stillticks[1], 0);
  tick(2);
  EXPECT_EQ(GAMESTATE.stillticks[0], 2);
}

TEST_F(HeroTickTest, WalkAnimationAdvancesWhileWalkingOrWalkingInPlace) {
  MapBuilder({"....", "...."}).install();
  party(1);
  place(0, 0);
  tick(3);
  EXPECT_EQ(state_game.herow[0].wtog, 0);
  SETPREFBIT(42, true);
  tick(MAX_WTOG() + 2);
  EXPECT_EQ(state_game.herow[0].wtog, 1);  // wrapped after MAX_WTOG
}

// ---- Harm tiles

TEST_F(HeroTickTest, HarmTileDamage) {
  const struct {
    int32_t hp, max, damage;
    bool cap;
    int32_t result;
  } cases[] = {{3, 100, 5, false, 0}, {95, 100, -10, false, 105}, {95, 100, -10, true, 100}, {0, 100, 5, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hp) + " - " + std::to_string(c.damage));
    state_game.gmap.assign(20, 0);
    state_game.gmap[9] = c.damage;
    SETPREFBIT(46, c.cap);
    HeroState h;
    h.cur[0] = c.hp;
    h.max[0] = c.max;
    APPLY_HARMTILE_TO(h);
    EXPECT_EQ(h.cur[0], c.result);
  }
}

TEST_F(HeroTickTest, HarmTilesHurtHeroesThatFinishAStepOnThem) {
  // Harm on tiles (1, 0) and (2, 0); flash colour 7; 10 damage.
  MapBuilder({".HH...", "......"}).gmap(9, 10).gmap(10, 7).install();
  SETPREFBIT(1, true);
  party(3);
  place(0, 0, 1);
  SET_LEADER_STEP(false, -20, 1);
  tick(4);
  EXPECT_FALSE(state_game.check_for_death);  // not yet arrived
  tick();
  EXPECT_EQ(GAMESTATE.party[0].cur[0], 90);
  EXPECT_EQ(GAMESTATE.party[1].cur[0], 100);  // the followers stand on (0, 0)
  EXPECT_TRUE(state_game.harm_tile_flash);
  EXPECT_TRUE(state_game.check_for_death);

  // Next step: the leader onto (2, 0), rank 1 onto (1, 0): each hurt, one flash.
  state_game.harm_tile_flash = state_game.check_for_death = false;
  SET_LEADER_STEP(false, -20, 1);
  tick(5);
  EXPECT_EQ(GAMESTATE.party[0].cur[0], 80);
  EXPECT_EQ(GAMESTATE.party[1].cur[0], 90);
  EXPECT_EQ(GAMESTATE.party[2].cur[0], 100);
  EXPECT_TRUE(state_game.harm_tile_flash);

  // Standing still hurts no one.
  state_game.check_for_death = false;
  tick(5);
  EXPECT_EQ(GAMESTATE.party[0].cur[0], 80);
  EXPECT_FALSE(state_game.check_for_death);
}

TEST_F(HeroTickTest, OnlyAPositiveFlashColourFlashes) {
  for (int32_t colour : {0, -3, 7}) {
    SCOPED_TRACE(colour);
    MapBuilder({".H.."}).gmap(9, 1).gmap(10, colour).install();
    party(1);
    place(0, 0, 1);
    state_game.harm_tile_flash = false;
    SET_LEADER_STEP(false, -20, 1);
    tick(5);
    EXPECT_EQ(GAMESTATE.party[0].cur[0], 99);
    EXPECT_EQ(state_game.harm_tile_flash, colour > 0);
  }
}

TEST_F(HeroTickTest, WithoutTheCaterpillarBit28HurtsTheWholeActiveParty) {
  MapBuilder({".H..", "...."}).gmap(9, 10).install();
  party(3);
  GAMESTATE.party[2].cur[0] = 0;  // dead, stays at 0
  GAMESTATE.party[5].id = 4;      // reserve: untouched
  GAMESTATE.party[5].cur[0] = 50;
  for (bool whole : {false, true}) {
    SCOPED_TRACE(whole);
    SETPREFBIT(28, whole);
    place(0, 0, 1);
    SET_LEADER_STEP(false, -20, 1);
    tick(5);
  }
  EXPECT_EQ(GAMESTATE.party[0].cur[0], 80);
  EXPECT_EQ(GAMESTATE.party[1].cur[0], 90);
  EXPECT_EQ(GAMESTATE.party[2].cur[0], 0);
  EXPECT_EQ(GAMESTATE.party[5].cur[0], 50);
  EXPECT_FALSE(state_game.harm_tile_flash);  // no flash colour
  EXPECT_TRUE(state_game.check_for_death);
}

TEST_F(HeroTickTest, AVehicleCanTurnHarmTilesOff) {
  MapBuilder({".H..", "...."}).gmap(9, 10).install();
  party(1);
  state_play.vstate.active = -1;
  state_play.vstate.npc = 299;
  // The vehicle flag means "harm tiles have no effect while riding".
  for (bool harm_off : {false, true}) {
    SCOPED_TRACE(harm_off);
    GAMESTATE.party[0].cur[0] = 100;
    state_play.vstate.definition.harm_tiles_on = harm_off;
    place(0, 0, 1);
    SET_LEADER_STEP(false, -20, 1);
    tick(5);
    EXPECT_EQ(GAMESTATE.party[0].cur[0], harm_off ? 100 : 90);
  }
  state_play.vstate.active = 0;  // on foot the flag of the last vehicle counts for nothing
  GAMESTATE.party[0].cur[0] = 100;
  place(0, 0, 1);
  SET_LEADER_STEP(false, -20, 1);
  tick(5);
  EXPECT_EQ(GAMESTATE.party[0].cur[0], 90);
}

TEST_F(HeroTickTest, CollisionCheckTestsWithoutChangingAnything) {
  // (1, 0) has a wall on its right; a use-key NPC stands on (0, 2).
  MapBuilder({".>..", "....", "...."}).npc_def(npc_def(kUseKey)).npc_def(npc_def(kStepOn)).npc(0, {0, 2}).install();
  party(1);
  place(1, 0, 2);
  state_game.herow[0].ygo = -7;
  int32_t kind = -1;
  EXPECT_TRUE(HERO_COLLISION_CHECK(0, 1, kind));
  EXPECT_EQ(kind, kCollideWall);
  EXPECT_FALSE(HERO_COLLISION_CHECK(0, 3, kind));
  EXPECT_EQ(kind, kCollideNone);
  EXPECT_TRUE(HERO_COLLISION_CHECK_AT(0, {0, 1}, 2, kind));
  EXPECT_EQ(kind, kCollideNpc);
  EXPECT_EQ(HEROX(0), 20);  // where it was, with its step
  EXPECT_EQ(HEROY(0), 0);
  EXPECT_EQ(state_game.herow[0].ygo, -7);

  // The NPC grid of a path search instead of the instances.
  NpcCollisionCache cache{4, 3, std::vector<int32_t>(12, 0)};
  cache.obstruct[0 * 3 + 0] = 1;  // (0, 0)
  EXPECT_TRUE(HERO_COLLISION_CHECK(0, 3, kind, &cache));
  EXPECT_EQ(kind, kCollideNpc);
  EXPECT_FALSE(HERO_COLLISION_CHECK_AT(0, {0, 1}, 2, kind, &cache));

  // Not an obstruction, or a step-on NPC: never blocks.
  state_play.npc[0].not_obstruction = true;
  EXPECT_FALSE(HERO_COLLISION_CHECK_AT(0, {0, 1}, 2, kind));
  state_play.npc[0].not_obstruction = false;
  state_play.npc[0].id = 2;
  EXPECT_FALSE(HERO_COLLISION_CHECK_AT(0, {0, 1}, 2, kind));
  state_play.npc[0].id = 1;

  // Suspended hero walls: walls never stop, NPCs still do until obstruction is suspended too.
  suspend(3);
  EXPECT_FALSE(HERO_COLLISION_CHECK(0, 1, kind));
  EXPECT_TRUE(HERO_COLLISION_CHECK_AT(0, {0, 1}, 2, kind));
  suspend(2);
  EXPECT_FALSE(HERO_COLLISION_CHECK_AT(0, {0, 1}, 2, kind));

  // Walking through walls (the debug flag) passes the wall but still counts it cut.
  gamedata_game.gen[genSuspendBits] = 0;
  GAMESTATE.walk_through_walls = -1;
  EXPECT_FALSE(HERO_COLLISION_CHECK(0, 1, kind));
}

}  // namespace
