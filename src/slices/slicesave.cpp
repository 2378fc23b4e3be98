// Slice trees as RELOAD nodes and collection files, the property helpers of
// the types' save and load hooks, and deep copies of trees.
#include "slices/slices.h"
#include "slices/defaultcollections.h"

#include "formats/reload.h"
#include "gfx/frame.h"
#include "os/debug.h"
#include "os/paths.h"
#include "os/workingdir.h"
#include "slices/plotslices.h"


using RELOAD::Node;

// ---------------------------------------------------------------------------
// Property helpers

void SAVEPROPALWAYS(Node* node, const char* name, int32_t value) {
  // A null node is logged and the value dropped, so a failed node lookup costs the property and
  // not the whole save.
  if (!node) {
    DEBUG("SaveProp null node ptr");
    return;
  }
  RELOAD::SETCHILDNODE(node, name, static_cast<int64_t>(value));
}

void SAVEPROPALWAYS(Node* node, const char* name, double value) {
  if (!node) {
    DEBUG("SaveProp null node ptr");
    return;
  }
  RELOAD::SETCHILDNODE(node, name, value);
}

void SAVEPROPALWAYS(Node* node, const char* name, const std::string& value) {
  if (!node) {
    DEBUG("SaveProp null node ptr");
    return;
  }
  RELOAD::SETCHILDNODE(node, name, value);
}

// A zero is not written at all, so this suits only properties whose loader falls back to 0. With x
// = 0 there is no "x" child and LOADPROP(node, "x", 0) gives 0 back. A property with another
// default, such as "clamph" with 1, needs SAVEPROPALWAYS, or its zero would load as that default.
void SAVEPROP(Node* node, const char* name, int32_t value) {
  if (!node) {
    DEBUG("SaveProp null node ptr");
    return;
  }
  if (value != 0) SAVEPROPALWAYS(node, name, value);
}

// Negative zero compares equal to 0.0 and is left out as well.
void SAVEPROP(Node* node, const char* name, double value) {
  if (!node) {
    DEBUG("SaveProp null node ptr");
    return;
  }
  if (value != 0.0) SAVEPROPALWAYS(node, name, value);  // a NaN is written
}

// An empty string leaves no child behind, so a loader can't tell it from a property that was never
// set.
void SAVEPROP(Node* node, const char* name, const std::string& value) {
  if (!node) {
    DEBUG("SaveProp null node ptr");
    return;
  }
  if (!value.empty()) SAVEPROPALWAYS(node, name, value);
}

// The default stands in both for a null node and for an absent child. A stored number is narrowed
// to 32 bits without a range check, so callers that need a range bound the result themselves, as
// LOADDRAWOPTS does for "blend_mode".
int32_t LOADPROP(Node* node, const char* name, int32_t defaultval) {
  if (!node) {
    DEBUG("LoadProp null node ptr");
    return defaultval;
  }
  Node* prop = RELOAD::GETCHILDBYNAME(node, name);
  return prop ? static_cast<int32_t>(RELOAD::GETINTEGER(prop)) : defaultval;
}

// Stored flags are normalised to the -1 and 0 used for truth values here: a stored 1 or 5 loads as
// -1. The default is handed back as given, without that step.
int32_t LOADPROPBOOL(Node* node, const char* name, int32_t defaultval) {
  if (!node) {
    DEBUG("LoadPropBool null node ptr");
    return defaultval;
  }
  Node* prop = RELOAD::GETCHILDBYNAME(node, name);
  if (!prop) return defaultval;
  return RELOAD::GETINTEGER(prop) != 0 ? -1 : 0;
}

double LOADPROPFLOAT(Node* node, const char* name, double defaultval) {
  if (!node) {
    DEBUG("LoadPropFloat null node ptr");
    return defaultval;
  }
  Node* prop = RELOAD::GETCHILDBYNAME(node, name);
  return prop ? RELOAD::GETFLOAT(prop) : defaultval;
}

// The default applies only when the child is absent; a child that exists supplies its own string,
// even an empty one.
std::string LOADPROPSTR(Node* node, const char* name, const std::string& defaultval) {
  if (!node) {
    DEBUG("LoadPropStr null node ptr");
    return defaultval;
  }
  Node* prop = RELOAD::GETCHILDBYNAME(node, name);
  return prop ? RELOAD::GETSTRING(prop) : defaultval;
}

// The path comes from a file, so it is checked before anyone opens it. A rejected path is reported
// and replaced by an empty one, which LOADASSETSPRITE handles by showing its placeholder.
std::string load_asset_prop(Node* node, const char* name) {
  std::string path = LOADPROPSTR(node, name, "");
  if (relative_path_stays_inside(path)) return path;
  REPORTERR(std::string("Ignored ") + name + " path outside the data folder: " + path, 5);
  return "";
}

void SAVEDRAWOPTS(const DrawOptions& opts, Node* node) {
  SAVEPROP(node, "blend", opts.blend);
  SAVEPROP(node, "blend_mode", opts.blend_mode);
  // Opacity loads as 1.0 when absent, so only lower values need writing. SAVEPROP would be wrong
  // here: it would drop an opacity of 0, and a fully transparent slice would load as opaque.
  if (opts.opacity < 1.0f) SAVEPROPALWAYS(node, "opacity", static_cast<double>(opts.opacity));
}

// Numbers from the node are forced into range: a "blend_mode" of 7 becomes 2 and an "opacity" of
// 1.5 becomes 1.0. "blend" is taken as stored.
void LOADDRAWOPTS(DrawOptions& opts, Node* node) {
  opts.blend = LOADPROP(node, "blend", 0);
  opts.blend_mode = BOUND(LOADPROP(node, "blend_mode", 0), 0, 2);
  opts.opacity = static_cast<float>(BOUND(LOADPROPFLOAT(node, "opacity", 1.0), 0.0, 1.0));
}

// ---------------------------------------------------------------------------
// Saving

namespace {

// The names and defaults form a pair with load_generic_props: a field written with SAVEPROP must
// load with default 0, and a property added here needs its counterpart there.
void save_generic_props(Slice* sl, Node* node) {
  SAVEPROP(node, "lookup", sl->Lookup);
  SAVEPROP(node, "x", sl->X);
  SAVEPROP(node, "y", sl->Y);
  SAVEPROPALWAYS(node, "w", sl->Width);
  SAVEPROPALWAYS(node, "h", sl->Height);
  SAVEPROPALWAYS(node, "vis", sl->Visible ? -1 : 0);
  SAVEPROP(node, "editorhidechildren", sl->EditorHideChildren ? -1 : 0);
  SAVEPROP(node, "paused", sl->Paused ? -1 : 0);
  SAVEPROP(node, "clip", sl->Clip ? -1 : 0);
  SAVEPROP(node, "vx", sl->VelX);
  SAVEPROP(node, "vy", sl->VelY);
  SAVEPROP(node, "vtickx", sl->VelTicksX);
  SAVEPROP(node, "vticky", sl->VelTicksY);
  // A move towards a target is stored only while ticks remain. Otherwise the three properties stay
  // absent and load as 0, so a finished move leaves no stale target in the file.
  if (sl->TargTicks > 0) {
    SAVEPROP(node, "tx", sl->TargX);
    SAVEPROP(node, "ty", sl->TargY);
    SAVEPROP(node, "ttick", sl->TargTicks);
  }
  SAVEPROP(node, "alignh", sl->AlignHoriz);
  SAVEPROP(node, "alignv", sl->AlignVert);
  SAVEPROP(node, "anchorh", sl->AnchorHoriz);
  SAVEPROP(node, "anchorv", sl->AnchorVert);
  // Clamping defaults to 1 on load, so 0 is a setting that has to be written out.
  if (sl->ClampHoriz != 1) SAVEPROPALWAYS(node, "clamph", sl->ClampHoriz);
  if (sl->ClampVert != 1) SAVEPROPALWAYS(node, "clampv", sl->ClampVert);
  SAVEPROP(node, "padt", sl->PaddingTop);
  SAVEPROP(node, "padl", sl->PaddingLeft);
  SAVEPROP(node, "padr", sl->PaddingRight);
  SAVEPROP(node, "padb", sl->PaddingBottom);
  SAVEPROP(node, "cover", sl->CoverChildren);
  SAVEPROP(node, "fill", sl->Fill ? -1 : 0);
  SAVEPROP(node, "fillmode", sl->FillMode);
  SAVEPROP(node, "sort", sl->Sorter);
  SAVEPROP(node, "autosort", sl->AutoSort);
  SAVEPROP(node, "extra0", sl->Extra[0]);
  SAVEPROP(node, "extra1", sl->Extra[1]);
  SAVEPROP(node, "extra2", sl->Extra[2]);
}

// Each field listed is assigned whether or not its property exists, so loading resets the slice's
// earlier values to the defaults instead of merging with them. A node without "vis" therefore
// gives a hidden slice.
void load_generic_props(Slice* sl, Node* node) {
  sl->Lookup = LOADPROP(node, "lookup", 0);
  sl->X = LOADPROP(node, "x", 0);
  sl->Y = LOADPROP(node, "y", 0);
  sl->Width = LOADPROP(node, "w", 0);
  sl->Height = LOADPROP(node, "h", 0);
  sl->Visible = LOADPROPBOOL(node, "vis", 0);
  sl->EditorHideChildren = LOADPROPBOOL(node, "editorhidechildren", 0);
  sl->Paused = LOADPROPBOOL(node, "paused", 0);
  sl->Clip = LOADPROPBOOL(node, "clip", 0);
  sl->VelX = LOADPROP(node, "vx", 0);
  sl->VelY = LOADPROP(node, "vy", 0);
  sl->VelTicksX = LOADPROP(node, "vtickx", 0);
  sl->VelTicksY = LOADPROP(node, "vticky", 0);
  sl->TargX = LOADPROP(node, "tx", 0);
  sl->TargY = LOADPROP(node, "ty", 0);
  sl->TargTicks = LOADPROP(node, "ttick", 0);
  sl->AlignHoriz = LOADPROP(node, "alignh", 0);
  sl->AlignVert = LOADPROP(node, "alignv", 0);
  sl->AnchorHoriz = LOADPROP(node, "anchorh", 0);
  sl->AnchorVert = LOADPROP(node, "anchorv", 0);
  sl->ClampHoriz = LOADPROP(node, "clamph", 1);
  sl->ClampVert = LOADPROP(node, "clampv", 1);
  sl->PaddingTop = LOADPROP(node, "padt", 0);
  sl->PaddingLeft = LOADPROP(node, "padl", 0);
  sl->PaddingRight = LOADPROP(node, "padr", 0);
  sl->PaddingBottom = LOADPROP(node, "padb", 0);
  sl->CoverChildren = LOADPROP(node, "cover", 0);
  sl->Fill = LOADPROPBOOL(node, "fill", 0);
  sl->FillMode = LOADPROP(node, "fillmode", 0);
  sl->Sorter = LOADPROP(node, "sort", 0);
  sl->AutoSort = LOADPROP(node, "autosort", 0);
  sl->Extra[0] = LOADPROP(node, "extra0", 0);
  sl->Extra[1] = LOADPROP(node, "extra1", 0);
  sl->Extra[2] = LOADPROP(node, "extra2", 0);
}

// Saving, loading and cloning share this report. They cut the tree at the limit and keep the upper
// levels instead of failing as a whole.
void report_too_deep(const char* what) {
  REPORTERR(std::string(what) + ": slice tree nested deeper than " +
                std::to_string(kMaxSliceDepth) + " levels; the deeper slices are left out",
            5);
}

// The generic properties, the type's Save hook and the context all write into the same node, so a
// hook's property names must not collide with the generic ones, "type", "tableslot_handle" or
// "children". The root has depth 0; a slice at depth kMaxSliceDepth is still written, but its
// children are not.
void save_to_node(Slice* sl, Node* node, bool save_handles, int32_t depth) {
  if (RELOAD::NUMCHILDREN(node) > 0)
    DEBUG("SliceSaveToNode non-empty node has " + std::to_string(RELOAD::NUMCHILDREN(node)) +
          " children");
  save_generic_props(sl, node);
  SAVEPROP(node, "type", SLICETYPENAME(sl->SliceType));
  if (save_handles) SAVEPROP(node, "tableslot_handle", sl->TableSlot);
  if (sl->Save) sl->Save(sl, node);
  if (sl->Context) sl->Context->SAVE(node);
  // Leaving before "children" is appended keeps leaf slices free of an empty list node.
  if (!sl->FirstChild) return;
  if (depth >= kMaxSliceDepth) {
    report_too_deep("SliceSaveToNode");
    return;
  }
  Node* children = RELOAD::APPENDCHILDNODE(node, "children");
  // Child nodes have no name; their order alone records the sibling order, and load_from_node
  // walks them in the same order.
  for (Slice* child = sl->FirstChild; child; child = child->NextSibling)
    save_to_node(child, RELOAD::APPENDCHILDNODE(children, ""), save_handles, depth + 1);
}

// Generic fields come first, then the type or class, then the type's own data, then the children.
// The Load hook is looked up only after the type is settled, so the one that runs belongs to the
// loaded type and not to the type the slice had on entry.
void load_from_node(Slice* sl, Node* node, bool load_handles, int32_t depth) {
  if (sl->NumChildren > 0)
    DEBUG("SliceLoadFromNode slice already has " + std::to_string(sl->NumChildren) + " children");
  load_generic_props(sl, node);
  if (load_handles) {
    const int32_t handle = LOADPROP(node, "tableslot_handle", 0);
    // A handle of 0 means none was stored and passes silently. Negative ones and those above
    // kMaxSavedSliceHandle are reported, and the slice loads without a handle.
    if (handle >= 1 && handle <= kMaxSavedSliceHandle)
      SET_PLOTSLICE_HANDLE(sl, handle);
    else if (handle != 0)
      REPORTERR("SliceLoadFromNode: ignored invalid tableslot_handle " + std::to_string(handle), 5);
  }
  // SLICELOADFROMFILE attaches a context to the root before the load starts, which is how the
  // context gets to read its own properties from the root node.
  if (sl->Context) sl->Context->LOAD(node);

  const std::string type_name = LOADPROPSTR(node, "type", "");
  const int32_t code = SLICETYPEBYNAME(type_name);
  // An unknown type stops this slice after its generic fields are set, so its type data and
  // children are skipped. The caller's loop still goes on to the siblings.
  if (code == -1) {
    REPORTERR("Could not load slice: invalid type " + type_name, 7);
    return;
  }
  // Only a special slice with a "class" child is rebuilt by class name; one without it takes the
  // plain type path below.
  if (code == slSpecial && RELOAD::GETCHILDBYNAME(node, "class")) {
    const std::string class_name = LOADPROPSTR(node, "class", "");
    if (!INITCLASSSLICEBYNAME(sl, class_name)) {
      REPORTERR("Could not load slice: invalid class " + class_name, 7);
      return;
    }
  } else {
    Slice* fresh = NEWSLICEOFTYPE(code, nullptr, 0);
    REPLACESLICETYPE(sl, fresh);
  }
  if (sl->Load) sl->Load(sl, node);

  Node* children = RELOAD::GETCHILDBYNAME(node, "children");
  if (!children || !RELOAD::FIRSTCHILD(children)) return;
  // Depth is counted as in save_to_node, so a tree cut at the limit when saved is not cut again
  // here. For other files this also bounds the recursion.
  if (depth >= kMaxSliceDepth) {
    report_too_deep("SliceLoadFromNode");
    return;
  }
  for (Node* child = RELOAD::FIRSTCHILD(children); child; child = RELOAD::NEXTSIBLING(child)) {
    // The child is attached before its node is read, so one with an invalid type remains in the
    // tree with its generic fields, and later siblings keep their positions.
    Slice* sub = NEWSLICE(sl);
    if (!sub) return;
    load_from_node(sub, child, load_handles, depth + 1);
  }
}

}  // namespace

void SLICESAVETONODE(Slice* sl, Node* node, bool save_handles) {
  if (!sl) {
    DEBUG("SliceSaveToNode null slice ptr");
    return;
  }
  if (!node) {
    DEBUG("SliceSaveToNode null node ptr");
    return;
  }
  save_to_node(sl, node, save_handles, 0);
}

void SLICELOADFROMNODE(Slice* sl, Node* node, bool load_handles) {
  if (!sl) {
    DEBUG("SliceLoadFromNode null slice ptr");
    return;
  }
  if (!node) {
    DEBUG("SliceLoadFromNode null node ptr");
    return;
  }
  load_from_node(sl, node, load_handles, 0);
}

void SLICESAVETOFILE(Slice* sl, const std::string& filename, bool save_handles) {
  RELOAD::Doc* doc = RELOAD::CREATEDOCUMENT();
  if (!doc) {
    showerror(("SliceSaveToFile: couldn't write " + filename).c_str(), false, false);
    return;
  }
  // The document owns the node tree, and the root must be set before SERIALIZEBIN, which writes
  // the document and not a node.
  Node* root = RELOAD::CREATENODE(doc, "");
  RELOAD::SETROOTNODE(doc, root);
  SLICESAVETONODE(sl, root, save_handles);
  RELOAD::SERIALIZEBIN(filename, doc);
  RELOAD::FREEDOCUMENT(doc);
}

void SLICELOADFROMFILE(Slice* sl, const std::string& filename, bool load_handles,
                       int32_t collection_id) {
  if (!sl) {
    DEBUG("SliceLoadFromFile null ptr");
    return;
  }
  // The file is opened before the slice is touched, so an unreadable file leaves the slice as it
  // was, without a context.
  RELOAD::Doc* doc = RELOAD::LOADDOCUMENT(filename, 0);
  if (!doc) {
    showerror(("SliceLoadFromFile: couldn't read " + filename).c_str(), false, false);
    return;
  }
  // Attaching a second context would overwrite the pointer to the first, so such a slice is
  // refused. The document is already open at this point and has to be freed on this path too.
  if (sl->Context) {
    debugc(errShowBug, "SLICELOADFROMFILE: sl has Context");
    RELOAD::FREEDOCUMENT(doc);
    return;
  }
  auto* context = new SliceCollectionContext;
  context->id = collection_id;
  // The context must be in place before the load, because load_from_node calls its LOAD on the
  // root node.
  sl->Context = context;
  SLICELOADFROMNODE(sl, RELOAD::DOCUMENTROOT(doc), load_handles);
  RELOAD::FREEDOCUMENT(doc);
}

// With workingdir "work", kind 2 and id 5 the result is "work/slicetree_2_5.reld". A trailing
// slash is not doubled, and an empty workingdir gives a bare file name instead of a path at the
// root of the disk.
std::string slice_collection_file(int32_t kind, int32_t id) {
  const std::string folder =
      workingdir.empty() || workingdir.back() == '/' ? workingdir : workingdir + "/";
  return folder + "slicetree_" + std::to_string(kind) + "_" + std::to_string(id) + ".reld";
}

// A readable file takes precedence over the built-in default. If that file then fails to load, the
// error is shown and no default is built in its place.
void LOAD_SLICE_COLLECTION(Slice* root, int32_t kind, int32_t id) {
  const std::string path = slice_collection_file(kind, id);
  if (FILEISREADABLE(path)) {
    // Only kind 0 passes its id on to the context; other kinds get -1. Saved handles are not
    // restored.
    SLICELOADFROMFILE(root, path, false, kind == 0 ? id : -1);
    return;
  }
  // The pointer stays null for kinds without a built-in default, kind 0 among them; these are
  // logged and the root is left unchanged.
  void (*builder)(Slice*) = nullptr;
  switch (kind) {
    case 1:
      builder = &DEFAULT_ITEM_SCREEN;
      break;
    case 2:
      builder = &DEFAULT_ITEM_PLANK;
      break;
    case 3:
      builder = &DEFAULT_STATUS_SCREEN;
      break;
    case 4:
      builder = &DEFAULT_STATUS_STAT_PLANK;
      break;
    case 5:
      builder = &DEFAULT_SPELL_SCREEN;
      break;
    case 6:
      builder = &DEFAULT_SPELL_LIST_PLANK;
      break;
    case 7:
      builder = &DEFAULT_SPELL_SPELL_PLANK;
      break;
    case 21:
      builder = &DEFAULT_VIRTUAL_KEYBOARD_SCREEN;
      break;
    default:
      break;
  }
  if (builder)
    builder(root);
  else
    DEBUG("WARNING: no default slice collection for collection kind " + std::to_string(kind));
}

// ---------------------------------------------------------------------------
// Cloning

namespace {

// Returns null for a map, so a map below the root is left out of the copy together with everything
// under it.
Slice* clone_tree(Slice* sl, bool recurse, bool copy_special, int32_t depth) {
  if (!sl || sl->SliceType == slMap) return nullptr;
  // Without copy_special a special slice becomes a plain container, which still holds the place of
  // its children in the tree.
  const int32_t type = sl->SliceType == slSpecial && !copy_special ? slContainer : sl->SliceType;
  Slice* copy = NEWSLICEOFTYPE(type, nullptr, 0);
  if (!copy) return nullptr;
  if (copy_special) copy->Protect = sl->Protect;
  // Negative lookup codes are kept only with copy_special: -5 becomes 0, while 7 is copied either
  // way.
  copy->Lookup = sl->Lookup < 0 && !copy_special ? 0 : sl->Lookup;
  copy->X = sl->X;
  copy->Y = sl->Y;
  copy->Width = sl->Width;
  copy->Height = sl->Height;
  copy->Visible = sl->Visible;
  copy->Paused = sl->Paused;
  copy->EditorHideChildren = sl->EditorHideChildren;
  copy->Clip = sl->Clip;
  copy->VelX = sl->VelX;
  copy->VelY = sl->VelY;
  copy->VelTicksX = sl->VelTicksX;
  copy->VelTicksY = sl->VelTicksY;
  copy->TargX = sl->TargX;
  copy->TargY = sl->TargY;
  copy->TargResidueX = sl->TargResidueX;
  copy->TargResidueY = sl->TargResidueY;
  copy->TargTicks = sl->TargTicks;
  copy->AlignHoriz = sl->AlignHoriz;
  copy->AlignVert = sl->AlignVert;
  copy->AnchorHoriz = sl->AnchorHoriz;
  copy->AnchorVert = sl->AnchorVert;
  copy->PaddingTop = sl->PaddingTop;
  copy->PaddingLeft = sl->PaddingLeft;
  copy->PaddingRight = sl->PaddingRight;
  copy->PaddingBottom = sl->PaddingBottom;
  copy->CoverChildren = sl->CoverChildren;
  copy->Fill = sl->Fill;
  copy->FillMode = sl->FillMode;
  copy->AutoSort = sl->AutoSort;
  copy->Sorter = sl->Sorter;
  for (int i = 0; i < 3; ++i) copy->Extra[i] = sl->Extra[i];
  // The type's own record is copied last, when the generic fields are in place, so the hook sees a
  // copy with its final position and size.
  if (sl->Clone) sl->Clone(sl, copy);
  if (!recurse || !sl->FirstChild) return copy;
  // At the limit the copy is returned without the children below it, so the caller still gets a
  // usable upper tree.
  if (depth >= kMaxSliceDepth) {
    report_too_deep("CloneSliceTree");
    return copy;
  }
  // A child that yields null is skipped and the remaining siblings are still copied.
  for (Slice* child = sl->FirstChild; child; child = child->NextSibling)
    if (Slice* sub = clone_tree(child, true, copy_special, depth + 1)) SETSLICEPARENT(sub, copy);
  return copy;
}

}  // namespace

// The result has no parent, so the caller has to attach it or dispose of it.
Slice* CLONESLICETREE(Slice* sl, bool recurse, bool copy_special) {
  return clone_tree(sl, recurse, copy_special, 0);
}
