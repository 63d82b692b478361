/*
 * Checks the template functions that read, test, fire and reset state machines. The fixture shares
 * one registry of machines between the test, which declares them, and the functions registered on
 * a separate environment. State is kept in that registry between renders, by machine and key, so
 * the steps of a test depend on their order.
 */
#include "template/machine.h"

#include "tests/unit/template/render.h"

namespace tarnwhisk::templates {
namespace {

// `shut`, listed first, is where a key starts. The edges of the machine itself apply whatever the
// current state is: `kick` leads out of `shut`, and `vanish` even out of `broken`, which has no
// edges of its own.
core::Machine door() {
  return {.states = {{.name = "shut", .edges = {{.event = "open", .target = "open"}}},
                     {.name = "open", .edges = {{.event = "shut", .target = "shut"}}},
                     {.name = "broken"}},
          .edges = {{.event = "kick", .target = "broken"}, {.event = "vanish", .target = "nowhere"}}};
}

class MachineFunctions : public testing::Test {
 protected:
  MachineFunctions()
      : machines_(std::make_shared<core::Machines>()),
        environment_(environment_with(
            [this](jinja::Environment& environment) { add_machine_functions(environment, machines_); })) {}

  std::string run(std::string_view text) const { return render_in(environment_, text); }

  // Must stay declared before `environment_`: members are initialised in this order, and building
  // the environment already reads this pointer.
  std::shared_ptr<core::Machines> machines_;
  std::shared_ptr<const jinja::Environment> environment_;
};

TEST_F(MachineFunctions, ReadCanFireAndReset) {
  machines_->declare("door", door());
  struct Step {
    std::string_view text;
    std::string_view expected;
  };
  // An empty key is the same as none, while key `7` has its own state and is still `shut` after
  // the door was opened. Event names are case-sensitive. A refused `open` fails the render and
  // leaves the state at `broken`, as the next row shows. `machine_reset` prints nothing and takes
  // the unnamed key from `open` back to `shut`.
  const Step steps[] = {
      {R"({{ machine_state(machine="door") }} {{ machine_state(machine="door", key="") }})", "shut shut"},
      {R"({{ machine_can(machine="door", event="open") }} {{ machine_can(machine="door", event="Open") }})",
       "true false"},
      {R"({{ machine_fire(machine="door", event="open") }} {{ machine_state(machine="door") }})", "open open"},
      {R"({{ machine_state(machine="door", key="7") }})", "shut"},
      {R"({{ machine_fire(machine="door", key="7", event="kick") }})", "broken"},
      {R"({{ machine_fire(machine="door", key="7", event="open") }})", "`door` has no `open` out of `broken`"},
      {R"({{ machine_can(machine="door", key="7", event="open") }} {{ machine_state(machine="door", key="7") }})",
       "false broken"},
      // A target that names no state is where the next read starts over.
      {R"({{ machine_fire(machine="door", key="7", event="vanish") }} {{ machine_state(machine="door", key="7") }})",
       "nowhere shut"},
      {R"([{{ machine_reset() }}]{{ machine_state(machine="door") }})", "[]shut"},
  };
  for (const Step& step : steps) EXPECT_EQ(run(step.text), step.expected) << step.text;
}

TEST_F(MachineFunctions, ReportMachinesThatNobodyDeclaredAndBadArguments) {
  EXPECT_EQ(run(R"({{ machine_state(machine="door") }})"), "no machine `door` — nothing declares a `machines:` block");
  // With nothing declared, a reset still succeeds and prints nothing.
  EXPECT_EQ(run(R"({{ machine_reset() }})"), "");
  // Declared out of order: the message lists the names sorted, as `a, b`.
  machines_->declare("b", door());
  machines_->declare("a", door());
  for (const std::string_view call : {R"(machine_state(machine="c"))", R"(machine_can(machine="c", event="x"))",
                                      R"(machine_fire(machine="c", event="x"))"}) {
    EXPECT_EQ(run(fmt::format("{{{{ {} }}}}", call)), "no machine `c` — this collection declares: a, b");
  }
  // A key must be a text; the integer 7 is not converted to `"7"`.
  EXPECT_EQ(run(R"({{ machine_state(machine="a", key=7) }})"),
            "Invalid type for the value, expected `string` but got `integer` at line 1 column 4");
  EXPECT_EQ(run(R"({{ machine_fire(machine="a") }})"), "Missing keyword argument `event` at line 1 column 4");
  EXPECT_EQ(run(R"({{ machine_can(event="x") }})"), "Missing keyword argument `machine` at line 1 column 4");
  // Arguments are read before the machine is looked for.
  EXPECT_EQ(run(R"({{ machine_fire(machine="c", key=1, event="x") }})"),
            "Invalid type for the value, expected `string` but got `integer` at line 1 column 4");
}

}  // namespace
}  // namespace tarnwhisk::templates
