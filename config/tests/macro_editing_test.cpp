#include "config/macro_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvaren {
namespace {

constexpr KeyCode kA = 0x01E;
constexpr KeyCode kB = 0x030;
constexpr KeyCode kC = 0x02E;
constexpr auto kDown = MacroKeyState::Press;
constexpr auto kUp = MacroKeyState::Release;

// The key comes first here but the delay comes first in MacroAction, so the braces must keep the
// order of the struct.
MacroAction Step(KeyCode key, MacroKeyState state, std::uint32_t delay) {
  return {delay, key, static_cast<std::uint16_t>(state)};
}

// Copies the steps, so later edits do not change a result already taken. A macro must be selected,
// because Selected() is dereferenced unchecked.
std::vector<MacroAction> StepsOf(const MacroListEditor& editor) {
  const auto steps = editor.Selected()->Steps();
  return {steps.begin(), steps.end()};
}

// NewMacroRecord sets isNew to 1; clearing it makes the record look like one that Store has
// already written.
MacroRecord Applied(std::u16string_view name, std::uint16_t id) {
  MacroRecord macro = NewMacroRecord(name, id);
  macro.isNew = 0;
  return macro;
}

// A recorder on an editor with one empty macro, driven by a clock the test moves.
struct RecorderFixture : ::testing::Test {
  RecorderFixture() {
    editor.Add();
    recorder.SetRecordPauses(true);
  }
  // The clock moves before the event because the recorder reads the time through its callback. The
  // result of KeyEvent is dropped, so tests that need it call the recorder directly.
  void At(std::uint64_t ms, KeyCode key, bool pressed, bool autoRepeat = false, bool releaseOnly = false) {
    now = ms;
    recorder.KeyEvent(key, pressed, autoRepeat, releaseOnly);
  }
  std::uint64_t now = 1000;
  MacroListEditor editor{u"Macro"};
  // Declared last because it is built from editor and its callback reads now; members are
  // initialised in declaration order.
  MacroRecorder recorder{editor, [this] { return now; }};
};

// The real gaps are 17 ms and 582 ms, yet both pauses come out as 50. The last step has 0 because
// nothing follows it.
TEST_F(RecorderFixture, FixedPausesWithoutRealPauses) {
  recorder.SetRecordPauses(false);
  recorder.Start();
  At(1400, kA, true);
  At(1417, kA, false);
  At(1999, kB, true);
  EXPECT_EQ(StepsOf(editor), (std::vector{Step(kA, kDown, 50), Step(kA, kUp, 50), Step(kB, kDown, 0)}));
}

// Escape held for a second stops the recording and is not recorded; a
// shorter one, or one with a key after its press, is recorded in its time.
TEST_F(RecorderFixture, HeldEscapeStopsAndShortEscapeIsRecorded) {
  constexpr KeyCode kEscape = 0x01;
  recorder.Start();
  At(2000, kA, true);
  At(2100, kEscape, true);
  now = 2400;
  EXPECT_FALSE(recorder.StopIfEscapeHeld());  // not held long enough yet
  At(2500, kEscape, false);                   // a short Escape: typed
  At(2600, kEscape, true);
  At(2650, kB, true);  // another key while Escape is down: Escape was typed
  At(3000, kEscape, true, true);
  At(3100, kEscape, false);
  At(3200, kEscape, true);
  At(3900, kEscape, true, true);  // its repeats do not count as keys after it
  now = 4199;
  EXPECT_FALSE(recorder.StopIfEscapeHeld());
  now = 4200;
  EXPECT_TRUE(recorder.StopIfEscapeHeld());
  EXPECT_FALSE(recorder.Recording());
  EXPECT_FALSE(recorder.KeyEvent(kEscape, false));  // its release is not the recorder's
  EXPECT_EQ(StepsOf(editor), (std::vector{Step(kA, kDown, 100), Step(kEscape, kDown, 400), Step(kEscape, kUp, 100),
                                          Step(kEscape, kDown, 50), Step(kB, kDown, 450), Step(kEscape, kUp, 0)}));
}

TEST_F(RecorderFixture, StoppedWhileEscapeIsDownKeepsTheEscape) {
  constexpr KeyCode kEscape = 0x01;
  recorder.Start();
  At(2000, kEscape, true);
  EXPECT_TRUE(recorder.EscapePending());
  recorder.Stop();
  EXPECT_EQ(StepsOf(editor), (std::vector{Step(kEscape, kDown, 0)}));
}

TEST_F(RecorderFixture, RealPausesAndTheFirstStepStartsAtZero) {
  recorder.Start();
  At(5000, kA, true);  // four seconds after the start: nothing before the first step
  At(5120, kA, false);
  At(5300, kB, true);
  At(5310, kB, false);
  // 5120 - 5000 = 120, 5300 - 5120 = 180 and 5310 - 5300 = 10, each stored on the step before the
  // gap.
  EXPECT_EQ(StepsOf(editor), (std::vector{Step(kA, kDown, 120), Step(kA, kUp, 180), Step(kB, kDown, 10),
                                          Step(kB, kUp, 0)}));
}

TEST_F(RecorderFixture, InsertsAfterTheSelectedStepAndMovesItsPause) {
  recorder.Start();
  At(1000, kA, true);
  At(1100, kA, false);
  At(1300, kB, true);
  recorder.Stop();
  editor.SelectStep(0);  // A down, 100 ms before A up
  now = 2000;
  recorder.Start();
  At(2030, kC, true);
  At(2070, kC, false);
  // In the middle of a macro the time since Start does count: A down gets 2030 - 2000 = 30 and C
  // down gets 2070 - 2030 = 40. The 100 ms that A down had before moves to C up, the last inserted
  // step, so the old pause still stands before A up.
  EXPECT_EQ(StepsOf(editor), (std::vector{Step(kA, kDown, 30), Step(kC, kDown, 40), Step(kC, kUp, 100),
                                          Step(kA, kUp, 200), Step(kB, kDown, 0)}));
  // The selection follows the inserted steps and ends on C up, so further events would go in after
  // it.
  EXPECT_EQ(editor.SelectedStep(), 2);
}

TEST_F(RecorderFixture, RepeatsAreTakenButNotRecorded) {
  recorder.Start();
  At(1000, kA, true);
  now = 1500;
  // True means the recorder took the event, even though it adds no step for it.
  EXPECT_TRUE(recorder.KeyEvent(kA, true, true));
  EXPECT_TRUE(recorder.KeyEvent(kA, false, true));  // the release half of a repeat
  At(1600, kA, false);
  // The pause is 1600 - 1000 = 600, so the repeats at 1500 did not restart the measuring.
  EXPECT_EQ(StepsOf(editor), (std::vector{Step(kA, kDown, 600), Step(kA, kUp, 0)}));
}

TEST_F(RecorderFixture, LoneReleaseGetsItsPress) {
  recorder.Start();
  At(1000, kA, true);
  At(1300, key::kPrintScreen, false, false, true);
  // The added press takes over the 300 ms gap to A, and 2 ms separate it from its release.
  EXPECT_EQ(StepsOf(editor), (std::vector{Step(kA, kDown, 300), Step(key::kPrintScreen, kDown, 2),
                                          Step(key::kPrintScreen, kUp, 0)}));
  // Other keys' lone releases (pressed before the recording began) stay alone.
  At(1400, kB, false, false, true);
  EXPECT_EQ(StepsOf(editor).back(), Step(kB, kUp, 0));
  // Three steps from before and one lone release; a press added for B would make it five.
  EXPECT_EQ(editor.Selected()->count, 4);
}

TEST_F(RecorderFixture, LeavesAloneWhatItDoesNotRecord) {
  EXPECT_FALSE(recorder.KeyEvent(kA, true));  // not recording
  recorder.Start();
  EXPECT_FALSE(recorder.KeyEvent(key::kNone, true));
  recorder.Stop();
  EXPECT_FALSE(recorder.KeyEvent(kB, true));
  EXPECT_EQ(editor.Selected()->count, 0);
}

// One hour is recorded as kMaxDeviceDelayMs instead of being dropped or refused.
TEST_F(RecorderFixture, LongPausesAreKeptAsTheLongestPlayed) {
  recorder.Start();
  At(1000, kA, true);
  At(1000 + 3'600'000, kA, false);
  EXPECT_EQ(StepsOf(editor).front().delay, kMaxDeviceDelayMs);
}

TEST_F(RecorderFixture, StopsAtTheStepLimit) {
  recorder.Start();
  // Two events a turn make ten more than the macro can hold.
  for (int i = 0; i < kMaxMacroActions / 2 + 5; ++i) {
    At(now + 10, kA, true);
    At(now + 10, kA, false);
  }
  EXPECT_EQ(editor.Selected()->count, kMaxMacroActions);
  // The refused events also leave the last step alone: its pause stays 0 although another press
  // came 10 ms later.
  EXPECT_EQ(StepsOf(editor).back(), Step(kA, kUp, 0));
}

// Deleting a macro frees its id for the next Add, so keys that played the old macro must be told
// apart from keys that play the new one. Id 2 goes through both stages here.
TEST(MacroListRules, DeletedIdIsReusedAndKeysOfTheOldOneFallBack) {
  ConfigImage image;
  image.macros = {Applied(u"one", 1), Applied(u"two", 2), Applied(u"three", 3)};
  KeyAction& usesTwo = image.Record(0, 30);
  usesTwo.SetType(KeyActionType::PlayMacro);
  usesTwo.value = 2;
  usesTwo.aux = 3;
  KeyAction& usesThree = image.Record(1, 31);
  usesThree.SetType(KeyActionType::PlayMacro);
  usesThree.value = 3;
  KeyAction& usesNone = image.Record(2, 32);
  usesNone.SetType(KeyActionType::PlayMacro);

  MacroListEditor editor{u"Macro"};
  editor.Load(image.macros);
  editor.Select(1);
  EXPECT_TRUE(editor.SelectedInUse(image));
  editor.DeleteSelected();
  // After deleting index 1 the selection moves to the macro before it.
  EXPECT_EQ(editor.Selection(), 0);
  ASSERT_TRUE(editor.Add());
  EXPECT_EQ(editor.Selected()->id, 2);
  EXPECT_FALSE(editor.SelectedInUse(image));  // a new macro is nobody's yet

  // Two keys change: the one that played the deleted macro and the one with no macro chosen.
  EXPECT_EQ(editor.Store(image), 2);
  // Id 2 exists again by now, so looking the id up at this point would wrongly find the new macro.
  // The key has to fall back because of the deletion itself.
  EXPECT_EQ(image.Record(0, 30).Type(), KeyActionType::Default);
  EXPECT_EQ(image.Record(1, 31).Type(), KeyActionType::PlayMacro);
  EXPECT_EQ(image.Record(1, 31).value, 3u);
  EXPECT_EQ(image.Record(2, 32).value, 1u);  // no macro chosen: the first one
  ASSERT_EQ(image.macros.size(), 3u);
  // The new macro stands at the end of the list although it has a lower id than its neighbour;
  // list order is not id order.
  EXPECT_EQ(image.macros[2].id, 2);
  EXPECT_EQ(image.macros[2].isNew, 0);
}

// Store must leave key records as they were when their macros still exist, and report 0 changes.
TEST(MacroListRules, StoreOfAnUnchangedListChangesNoKey) {
  ConfigImage image;
  image.macros = {Applied(u"one", 1)};
  image.Record(0, 5).SetType(KeyActionType::PlayMacro);
  image.Record(0, 5).value = 1;
  const ConfigImage before = image;
  MacroListEditor editor{u"Macro"};
  editor.Load(image.macros);
  EXPECT_FALSE(editor.Dirty());
  EXPECT_EQ(editor.Store(image), 0);
  EXPECT_EQ(image.keys, before.keys);
}

TEST(MacroListRules, AtMostOneHundred) {
  MacroListEditor editor{u"Macro"};
  for (int i = 0; i < kMaxMacros; ++i) ASSERT_TRUE(editor.Add());
  EXPECT_FALSE(editor.Add());
  EXPECT_EQ(editor.Count(), kMaxMacros);
  // Ids are handed out without gaps from 1, so the last one equals the number of macros.
  EXPECT_EQ(editor.Macros().back().id, kMaxMacros);
}

TEST(MacroListRules, DefaultNamesCountOnAndRestartInAnEmptyList) {
  MacroListEditor editor{u"Macro"};
  editor.Load({Applied(u"macro2", 1)});
  editor.Add();
  editor.Add();
  EXPECT_EQ(editor.Macros()[1].Name(), u"Macro1");
  EXPECT_EQ(editor.Macros()[2].Name(), u"Macro3");  // Macro2 is taken, in another case
  while (editor.Count() > 0) editor.DeleteSelected();
  // The loop above relies on DeleteSelected leaving a macro selected while one remains; -1 appears
  // when the list is empty.
  EXPECT_EQ(editor.Selection(), -1);
  editor.Add();
  EXPECT_EQ(editor.Selected()->Name(), u"Macro1");
}

// A typed name that is empty or taken by another macro is replaced by a default name. The
// comparison ignores case, looks at whole names, so "Pas" may stand beside "Paste", and leaves out
// the macro's own name. Long names are cut to 249 units.
TEST(MacroListRules, Renaming) {
  struct Case {
    const char* what;
    std::u16string typed;
    std::u16string expected;
  };
  const Case cases[] = {
      {"a new name", u"Copy line", u"Copy line"},
      {"another macro's name", u"Paste", u"Macro1"},
      {"another macro's name in another case", u"pASTE", u"Macro1"},
      {"a name another macro's begins with", u"Pas", u"Pas"},
      {"empty", u"", u"Macro1"},
      {"its own name in another case", u"COPY", u"COPY"},
      {"too long", std::u16string(300, u'x'), std::u16string(249, u'x')},
  };
  // A fresh list for each case, so that one rename cannot take a name the next case needs.
  for (const Case& c : cases) {
    MacroListEditor editor{u"Macro"};
    editor.Load({Applied(u"Copy", 1), Applied(u"Paste", 2), Applied(u"Cut", 3)});
    editor.Select(0);
    editor.RenameSelected(c.typed);
    EXPECT_EQ(editor.Selected()->Name(), c.expected) << c.what;
    EXPECT_EQ(editor.Selected()->id, 1) << c.what;
    EXPECT_EQ(editor.Count(), 3) << c.what;
  }
}

TEST(MacroListRules, EmptyNameWhenTheDefaultNameIsTakenKeepsTheRecord) {
  MacroListEditor editor{u"Macro"};
  editor.Load({Applied(u"Keep", 1), Applied(u"Macro1", 2)});
  editor.Select(0);
  editor.SetCycles(7);
  editor.RenameSelected(u"");
  EXPECT_EQ(editor.Selected()->Name(), u"Macro2");
  // The cycle count shows that the record was renamed in place and not replaced by a new one.
  EXPECT_EQ(editor.Selected()->cycles, 7);
  EXPECT_EQ(editor.Count(), 2);
}

// With nothing selected, RenameSelected adds a macro first, and that macro counts as new.
TEST(MacroListRules, TypingIntoAnEmptyListMakesAMacro) {
  MacroListEditor editor{u"Macro"};
  editor.RenameSelected(u"Hello");
  ASSERT_EQ(editor.Count(), 1);
  EXPECT_EQ(editor.Selected()->Name(), u"Hello");
  EXPECT_EQ(editor.Selected()->id, 1);
  EXPECT_EQ(editor.Selected()->isNew, 1);
}

TEST(MacroStepEditing, MovesKeepTheirPauses) {
  struct Case {
    const char* what;
    int selected;
    StepMove move;
    std::vector<KeyCode> order;
    int selectedAfter;
  };
  const Case cases[] = {
      {"to top", 2, StepMove::ToTop, {kC, kA, kB}, 0},
      {"up", 2, StepMove::Up, {kA, kC, kB}, 1},
      {"down", 0, StepMove::Down, {kB, kA, kC}, 1},
      {"to bottom", 0, StepMove::ToBottom, {kB, kC, kA}, 2},
      {"up from the top", 0, StepMove::Up, {kA, kB, kC}, 0},
      {"down from the bottom", 2, StepMove::Down, {kA, kB, kC}, 2},
  };
  for (const Case& c : cases) {
    MacroListEditor editor{u"Macro"};
    editor.Add();
    editor.InsertStep(kA, kDown, 0);
    // The last argument is the pause before the new step, so the 10 ends up on A.
    editor.InsertStep(kB, kDown, 10);
    editor.InsertStep(kC, kDown, 20);  // pauses: A 10, B 20, C 0
    editor.SelectStep(c.selected);
    editor.MoveSelectedStep(c.move);
    std::vector<KeyCode> order;
    for (const MacroAction& step : StepsOf(editor)) {
      order.push_back(step.key);
      // The delay travels with its key. Moving C to the top gives C 0, A 10, B 20, not the old
      // delays in their old places. A move beyond either end changes nothing.
      EXPECT_EQ(step.delay, step.key == kA ? 10u : step.key == kB ? 20u : 0u) << c.what;
    }
    EXPECT_EQ(order, c.order) << c.what;
    EXPECT_EQ(editor.SelectedStep(), c.selectedAfter) << c.what;
  }
}

TEST(MacroStepEditing, DeleteClearAndCellEdits) {
  MacroListEditor editor{u"Macro"};
  editor.Add();
  editor.InsertStep(kA, kDown, 0);
  editor.InsertStep(kA, kUp, 10);
  editor.InsertStep(kB, kDown, 20);
  editor.SelectStep(2);
  editor.DeleteSelectedStep();
  // The last step was deleted, so the selection falls back to the new last one.
  EXPECT_EQ(editor.SelectedStep(), 1);
  editor.SetStepKey(0, kC);
  editor.SetStepState(0, kUp);
  editor.SetStepPause(1, 40000);
  EXPECT_EQ(StepsOf(editor), (std::vector{Step(kC, kUp, 10), Step(kA, kUp, 40000)}));
  editor.ClearSteps();
  EXPECT_EQ(editor.Selected()->count, 0);
  EXPECT_EQ(editor.SelectedStep(), -1);
  // Clearing resets the action slots as well as the count, so no old step remains in the record.
  EXPECT_EQ(editor.Selected()->actions[0], MacroAction{});
}

// Values are held within 1 to 255. Text that is not wholly a number gives 1, so "12a" is not read
// as 12, while a number too large for an integer still gives 255.
TEST(MacroFieldRules, CycleCount) {
  const std::pair<const char*, int> cases[] = {{"1", 1},    {"255", 255}, {"0", 1},  {"300", 255}, {"-4", 1},
                                               {"", 1},     {"x", 1},     {"12a", 1}, {"99999999999999999999", 255}};
  for (const auto& [text, cycles] : cases) EXPECT_EQ(CyclesOfText(text), cycles) << text;
}

// Pauses are rounded down to tens: 7 becomes 0 and 125 becomes 120. The limit is tested on the
// typed number before rounding, which is why 40001 counts as capped although it would round to
// 40000 anyway.
TEST(MacroFieldRules, PauseEntry) {
  struct Case {
    const char* text;
    std::uint32_t ms;
    bool capped;
  };
  const Case cases[] = {{"", 0, false},          {"7", 0, false},         {"125", 120, false},
                        {"40000", 40000, false}, {"40001", 40000, true},  {"50000", 40000, true},
                        {"99999999999999999999", 40000, true}};
  for (const Case& c : cases) {
    const EnteredPause pause = PauseOfText(c.text);
    EXPECT_EQ(pause.ms, c.ms) << c.text;
    EXPECT_EQ(pause.capped, c.capped) << c.text;
  }
}

// Sets the count without filling in actions; the area size depends on the count, not on what the
// steps hold.
MacroRecord WithSteps(std::u16string_view name, std::uint16_t id, int steps) {
  MacroRecord macro = Applied(name, id);
  macro.count = static_cast<std::uint16_t>(steps);
  return macro;
}

TEST(MacroMemoryMeter, FiguresAreThoseOfTheBuiltArea) {
  const std::vector<MacroList> lists = {
      {},
      {WithSteps(u"a", 1, 0)},
      {WithSteps(u"Copy line", 1, 12), WithSteps(u"", 2, 2000)},
      {WithSteps(u"x", 1, 2000), WithSteps(u"y", 2, 2000), WithSteps(u"z", 3, 2000)},
  };
  for (const MacroList& macros : lists) {
    const MacroMemoryUse use = MeasureMacroMemory(macros, 4096);
    for (const bool names : {true, false}) {
      const std::size_t bytes = names ? use.sizes.full : use.sizes.bare;
      // The area builds in exactly that many bytes and not in one fewer.
      std::vector<std::uint8_t> area(bytes);
      // A list larger than kMaxMacroAreaSize must be refused even when the buffer has exactly the
      // right size.
      EXPECT_EQ(bytes <= kMaxMacroAreaSize, BuildMacroArea(macros, area, names)) << macros.size();
      area.pop_back();
      EXPECT_FALSE(BuildMacroArea(macros, area, names)) << macros.size();
    }
  }
}

TEST(MacroMemoryMeter, SaysHowTheAreaFits) {
  // 16 header + 2 offset + 4 block header + 100 * 4 action bytes = 422; the 14 name units add 28.
  const MacroList macros = {WithSteps(u"Long name here", 1, 100)};  // 422 bytes bare, 450 with names
  const MacroAreaSize sizes = MacroAreaSizes(macros);
  ASSERT_EQ(sizes.bare, 422u);
  ASSERT_EQ(sizes.full, 450u);
  struct Case {
    std::size_t capacity;
    MacroAreaFit fit;
  };
  const Case cases[] = {{450, MacroAreaFit::WithNames},
                        {449, MacroAreaFit::WithoutNames},
                        {422, MacroAreaFit::WithoutNames},
                        {421, MacroAreaFit::DoesNotFit}};
  for (const Case& c : cases) EXPECT_EQ(MeasureMacroMemory(macros, c.capacity).fit, c.fit) << c.capacity;
  // A capacity of 0 stands for a size that is not known.
  EXPECT_FALSE(MeasureMacroMemory(macros, 0).CapacityKnown());
}

}  // namespace
}  // namespace tolvaren
