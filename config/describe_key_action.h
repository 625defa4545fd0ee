#pragma once
// The label the keyboard picture shows for a key and its assignment.
#include <string>

#include "config/key_action.h"
#include "config/macro.h"
#include "keys/key_code.h"
#include "keys/key_table.h"

namespace tolvaren {

class Workspace;

struct KeyDescription {
  std::string text;       // UTF-8
  bool assigned = false;  // anything but Default
};

// The key's name ("G1".."G9" for G keys of either bank), then for an assigned
// key "KEY_PROMPT_SET" and what it was given. macros resolve PlayMacro ids to
// names; texts come through lookup, key names through names when it is set.
KeyDescription DescribeKeyAction(KeyCode key, const KeyAction& action, const MacroList& macros,
                                 const LangLookup& lookup, const KeyNamer& names = {});

// The same against the working configuration's macros, under WorkingLock.
KeyDescription DescribeKeyAction(Workspace& workspace, KeyCode key, const KeyAction& action,
                                 const LangLookup& lookup, const KeyNamer& names = {});

}  // namespace tolvaren
