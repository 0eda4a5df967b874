#pragma once
// Built-in notes: the examples of "Get Started" and the demo users' notes, with their documents
// in the editor's model (paragraphs, bulleted lists, to-do items, marked texts).
#include <string>
#include <vector>

namespace talvo::notes {

struct ExampleNote {
  std::string name;
  std::string content;  // JSON text of the document
};

[[nodiscard]] std::vector<ExampleNote> onboarding_notes();
[[nodiscard]] std::vector<ExampleNote> demo_notes();

}  // namespace talvo::notes
