// Slice position, size, alignment, padding and visibility: the placement
// settings of any slice as scripts read and set them. Only the screen
// getters bring positions up to date; resizing refuses slices whose size
// their type, covering or filling controls.
#include "commands/commands.h"
#include "commands/slicecommon.h"

#include "gamedata/texthelpers.h"
#include "script/scriptcommands.h"
#include "script/scriptstate.h"
#include "script/slicehandles.h"
#include "slices/slices.h"
#include "util/limits.h"

namespace {

// The commands that read or store one integer field of a slice as given.
template <auto Field>
void get_field(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) script_game.script_return_value = sl->*Field;
}
template <auto Field>
void set_field(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) sl->*Field = script_game.retvals[1];
}

// Truth fields: stored as -1 or 0, read as 1 or 0.
template <auto Field>
void get_flag(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) script_game.script_return_value = script_truth(sl->*Field != 0);
}
template <auto Field>
void set_flag(int32_t) {
  if (Slice* sl = script_slice(script_game.retvals[0])) sl->*Field = stored_truth(script_game.retvals[1]);
}

// ---- Size ----

void setslicewidth(int32_t) {
  if (VALID_RESIZEABLE_SLICE(script_game.retvals[0], false, true))
    slices_run.plotslices[script_game.retvals[0]]->Width = script_game.retvals[1];
}

void setsliceheight(int32_t) {
  if (VALID_RESIZEABLE_SLICE(script_game.retvals[0], true, false))
    slices_run.plotslices[script_game.retvals[0]]->Height = script_game.retvals[1];
}

void fillparent(int32_t) {
  if (VALID_RESIZEABLE_SLICE(script_game.retvals[0], true, true))
    slices_run.plotslices[script_game.retvals[0]]->Fill = stored_truth(script_game.retvals[1]);
}

// ---- Screen position of the anchor point ----

void slicescreenx(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  if (!sl) return;
  refresh_screen_position(sl);
  script_game.script_return_value = sl->ScreenX + SLICEXANCHOR(sl);
}

void slicescreeny(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  if (!sl) return;
  refresh_screen_position(sl);
  script_game.script_return_value = sl->ScreenY + SLICEYANCHOR(sl);
}

// ---- Alignment and anchor ----

template <auto Field>
void set_edge_code(int32_t) {
  Slice* sl = script_slice(script_game.retvals[0]);
  const int32_t edge = script_game.retvals[1];
  if (sl && BOUND_ARG(edge, 0, 2, "edge:... constant", nullptr, 5)) sl->*Field = edge;
}

// ---- Edges, in the parent-relative coordinates of X and Y ----

// The slice of an edge command with its edge code checked (level 4).
Slice* edge_command_slice(int32_t edge) {
  Slice* sl = script_slice(script_game.retvals[0]);
  return sl && BOUND_ARG(edge, 0, 2, "edge", nullptr, 4) ? sl : nullptr;
}

// pos - anchor offset + edge offset in 64 bits, saturated: far positions
// and sizes don't wrap.
int32_t shifted(int32_t pos, int32_t minus, int32_t plus) { return clamp32(int64_t{pos} - minus + plus); }

void sliceedgex(int32_t) {
  const int32_t edge = script_game.retvals[1];
  if (Slice* sl = edge_command_slice(edge))
    script_game.script_return_value = shifted(sl->X, SLICEXANCHOR(sl), SLICEEDGEX(sl, edge));
}

void sliceedgey(int32_t) {
  const int32_t edge = script_game.retvals[1];
  if (Slice* sl = edge_command_slice(edge))
    script_game.script_return_value = shifted(sl->Y, SLICEYANCHOR(sl), SLICEEDGEY(sl, edge));
}

void setsliceedgex(int32_t) {
  const int32_t edge = script_game.retvals[1];
  if (Slice* sl = edge_command_slice(edge))
    sl->X = shifted(script_game.retvals[2], SLICEEDGEX(sl, edge), SLICEXANCHOR(sl));
}

void setsliceedgey(int32_t) {
  const int32_t edge = script_game.retvals[1];
  if (Slice* sl = edge_command_slice(edge))
    sl->Y = shifted(script_game.retvals[2], SLICEEDGEY(sl, edge), SLICEYANCHOR(sl));
}

}  // namespace

void install_slice_place_commands() {
  struct Row {
    int32_t id;
    ScriptCommandBody body;
  };
  static constexpr Row kRows[] = {
      {325, &set_flag<&Slice::Visible>},
      {348, &get_field<&Slice::X>},
      {349, &get_field<&Slice::Y>},
      {350, &set_field<&Slice::X>},
      {351, &set_field<&Slice::Y>},
      {352, &get_field<&Slice::Width>},
      {353, &get_field<&Slice::Height>},
      {354, &set_edge_code<&Slice::AlignHoriz>},
      {355, &set_edge_code<&Slice::AlignVert>},
      {356, &set_edge_code<&Slice::AnchorHoriz>},
      {357, &set_edge_code<&Slice::AnchorVert>},
      {367, &slicescreenx},
      {368, &slicescreeny},
      {372, &setslicewidth},
      {373, &setsliceheight},
      {392, &set_field<&Slice::PaddingTop>},
      {393, &get_field<&Slice::PaddingTop>},
      {394, &set_field<&Slice::PaddingLeft>},
      {395, &get_field<&Slice::PaddingLeft>},
      {396, &set_field<&Slice::PaddingBottom>},
      {397, &get_field<&Slice::PaddingBottom>},
      {398, &set_field<&Slice::PaddingRight>},
      {399, &get_field<&Slice::PaddingRight>},
      {400, &fillparent},
      {401, &get_flag<&Slice::Fill>},
      {417, &set_flag<&Slice::Visible>},
      {418, &get_flag<&Slice::Visible>},
      {419, &sliceedgex},
      {420, &sliceedgey},
      {451, &set_flag<&Slice::Clip>},
      {452, &get_flag<&Slice::Clip>},
      {462, &setsliceedgex},
      {463, &setsliceedgey},
      {579, &get_field<&Slice::AlignVert>},
      {580, &get_field<&Slice::AlignHoriz>},
      {581, &get_field<&Slice::AnchorVert>},
      {582, &get_field<&Slice::AnchorHoriz>},
  };
  for (const Row& row : kRows) INSTALL_SCRIPT_COMMAND(row.id, nullptr, row.body);
}
