// tolvarenctl show: a profile file's key maps and macros, in words.
#include <iostream>
#include <memory>

#include "config/describe_key_action.h"
#include "files/language.h"
#include "files/utf.h"
#include "keys/key_table.h"
#include "profiles/profile_file.h"
#include "tools/tolvarenctl/ctl_command.h"
#include "tools/tolvarenctl/ctl_json.h"
#include "tools/tolvarenctl/ctl_texts.h"

namespace tolvaren::ctl {

namespace {

// Prints a profile file's key maps and macros, as text or JSON, without a keyboard. The file is
// checked and loaded into one ConfigImage, which the page and macro helpers then read. Keys with
// the default action are left out in both forms. In the text form a page's title waits for its
// first assigned key, so a page without one prints nothing unless evenWhenEmpty asks for a line
// saying so.
void showPage(const ConfigImage& image, int page, const std::string& title, bool evenWhenEmpty,
              const LangLookup& texts) {
  bool any = false;
  for (int slot = 0; slot < kKeySlotsPerPage; ++slot) {
    const KeyAction& record = image.Record(page, slot);
    if (record.Type() == KeyActionType::Default) continue;
    if (!any) std::cout << title << ":\n";
    any = true;
    std::cout << "  " << DescribeKeyAction(CodeOfKeySlot(slot), record, image.macros, texts).text;
    if (const TextSlot& text = image.texts[static_cast<std::size_t>(RecordNumber(page, slot))])
      std::cout << (record.Type() == KeyActionType::LaunchProgram ? " program \"" : " text \"")
                << Utf16ToUtf8(*text) << '"';
    std::cout << '\n';
  }
  if (!any && evenWhenEmpty) std::cout << title << ": every key does its own function\n";
}

// The leading number is the place in the file's list, counted from 1; the id is printed beside it
// because the two can differ.
void showMacro(std::size_t position, const MacroRecord& macro, const LangLookup& texts) {
  // A byte-sized integer would be streamed as a character, so cycles is made an int first.
  std::cout << "  " << position + 1 << ". " << Utf16ToUtf8(macro.Name()) << " (id " << macro.id << ", played "
            << int{macro.cycles} << (macro.cycles == 1 ? " time" : " times") << ", " << macro.Steps().size()
            << (macro.Steps().size() == 1 ? " step" : " steps") << ")\n";
  for (const MacroAction& step : macro.Steps()) {
    // Any state other than Press is shown as a release.
    std::cout << "     " << NameOfCode(step.key, texts)
              << (step.state == static_cast<std::uint16_t>(MacroKeyState::Press) ? " press" : " release");
    // A delay of 0 is left out, so a line without a time means the next step follows with no
    // pause.
    if (step.delay != 0) std::cout << ", then " << step.delay << " ms";
    std::cout << '\n';
  }
}

// The assigned keys of a page.
Json pageJson(const ConfigImage& image, int page) {
  // Starts as an array and not as null, so a page without assigned keys becomes [] in the output.
  Json keys = Json::array();
  for (int slot = 0; slot < kKeySlotsPerPage; ++slot) {
    const KeyAction& record = image.Record(page, slot);
    if (record.Type() == KeyActionType::Default) continue;
    // RecordNumber turns page and slot into one index, as the texts of all pages share a single
    // array.
    keys.push_back(keyAssignmentJson(CodeOfKeySlot(slot), record,
                                     &image.texts[static_cast<std::size_t>(RecordNumber(page, slot))]));
  }
  return keys;
}

}  // namespace

constexpr char kUsage[] =
    "Usage: tolvarenctl show [OPTION]... FILE\n"
    "Print the key maps and macros of the profile file FILE in words.\n"
    "No keyboard is needed.";

int runShow(std::span<char*> args, CommonOptions& common) {
  bool json = false;
  const OptionSpec options[] = {kJsonOption};
  const ParsedArgs parsed = parseArgs(args, common, kUsage, options, [&json](int, const char*) { return json = true; });
  if (parsed.exitNow) return *parsed.exitNow;
  if (parsed.positional.size() != 1) return fail(kExitUsage, "show takes one FILE (see --help)");
  const std::string file = parsed.positional.front();

  if (const auto code = rejectInvalidProfileFile(file)) return *code;
  // Held on the heap, which keeps the whole image off the stack.
  auto image = std::make_unique<ConfigImage>();
  // This reads the file a second time, after the check above, so it needs its own failure path.
  if (LoadProfileFile(file, *image) != ProfileLoad::Ok)
    return fail(kExitUsage, file + ": cannot be loaded (it is shorter than its header says)");

  // The JSON form returns before the language texts are fetched; its helpers are not given any.
  if (json) {
    Json profiles = Json::array();
    for (int page = 0; page < kOnboardProfileCount; ++page)
      profiles.push_back({{"profile", page + 1}, {"keys", pageJson(*image, page)}});
    Json macros = Json::array();
    for (const MacroRecord& macro : image->macros) macros.push_back(macroJson(macro));
    // The spare page is the last of the kKeyPageCount pages and gets a field of its own, so
    // "profiles" lists just the onboard ones.
    printJson({{"file", file}, {"profiles", profiles}, {"spare", pageJson(*image, kKeyPageCount - 1)}, {"macros", macros}});
    return kExitOk;
  }
  const LangLookup texts = LangTextsOf(languageIndex());
  std::cout << "Profile file " << file << '\n';
  for (int page = 0; page < kOnboardProfileCount; ++page)
    showPage(*image, page, "Profile " + std::to_string(page + 1), true, texts);
  // Passing false drops the spare page from the text when nothing is assigned on it, while the
  // profiles above are mentioned even then.
  showPage(*image, kKeyPageCount - 1, "Spare page (kept in the file, never sent)", false, texts);
  if (image->macros.empty()) {
    std::cout << "No macros\n";
  } else {
    std::cout << "Macros:\n";
    for (std::size_t m = 0; m < image->macros.size(); ++m) showMacro(m, image->macros[m], texts);
  }
  return kExitOk;
}

}  // namespace tolvaren::ctl
