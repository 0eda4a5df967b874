/*
 * Builds the built-in example notes as JSON documents made of typed blocks. Small helpers make
 * text leaves with boolean marks, paragraphs, bulleted lists and check-list items, and note()
 * serialises a list of blocks to a string stored beside the note's name. onboarding_notes and
 * demo_notes each build and return a fresh list of three notes on every call.
 */
#include "notes/note_examples.hpp"

#include <initializer_list>

#include <nlohmann/json.hpp>

namespace talvo::notes {
namespace {

using nlohmann::json;

// Always an array, whatever the elements look like (a braced list of one JSON value is not).
json array_of(std::initializer_list<json> items) {
  json out = json::array();
  for (const json& item : items) out.push_back(item);
  return out;
}

// Each mark name becomes its own key set to true, so text("bold", {"bold"}) gives
// {"text":"bold","bold":true}; with no marks the leaf holds only its text.
json text(std::string_view words, std::initializer_list<const char*> marks = {}) {
  json leaf = {{"text", words}};
  for (const char* mark : marks) leaf[mark] = true;
  return leaf;
}

json paragraph(std::initializer_list<json> texts) { return {{"type", "paragraph"}, {"children", array_of(texts)}}; }

json bulleted(std::initializer_list<std::string_view> items) {
  json list = {{"type", "bulleted-list"}, {"children", json::array()}};
  // Each item becomes a list-item holding one unmarked text leaf, so bulleted items cannot carry
  // marks.
  for (std::string_view item : items) list["children"].push_back({{"type", "list-item"}, {"children", array_of({text(item)})}});
  return list;
}

// The done state is a checked boolean on the block itself, beside its children, not a mark on the
// text.
json to_do(std::string_view words, bool checked) {
  return {{"type", "check-list-item"}, {"checked", checked}, {"children", array_of({text(words)})}};
}

// The content is the top-level array of blocks dumped as compact JSON text, with no indentation.
ExampleNote note(std::string name, std::initializer_list<json> blocks) { return {std::move(name), array_of(blocks).dump()}; }

}  // namespace

// Rebuilt on every call and returned by value, so a caller may change the list without affecting
// later calls.
std::vector<ExampleNote> onboarding_notes() {
  return {
      note("Welcome to Notes",
           {paragraph({text("Notes are saved as you type, and only you can see them.")}),
            paragraph({text("Use the toolbar for "), text("bold", {"bold"}), text(", "), text("italic", {"italic"}),
                       text(", "), text("underlined", {"underline"}), text(" or "),
                       text("struck-through", {"strikethrough"}), text(" text.")}),
            bulleted({"Bulleted lists keep ideas in order", "Web addresses like www.example.com become links"}),
            to_do("Read this note", true), to_do("Create a note of your own", false)}),
      note("Shopping List", {paragraph({text("For the weekend:", {"bold"})}), to_do("Milk", false),
                             to_do("Bread", false), to_do("Coffee", true), to_do("Batteries", false)}),
      note("Trip Checklist",
           {paragraph({text("Before leaving")}), bulleted({"Passports and tickets", "Chargers", "Medication"}),
            paragraph({text("Share this note with whoever travels with you.", {"italic"})})}),
  };
}

// Built with the same helpers as the onboarding notes; web addresses here are plain text inside
// leaves, and no block marks them as links.
std::vector<ExampleNote> demo_notes() {
  return {
      note("Home Maintenance",
           {paragraph({text("Seasonal jobs", {"bold", "underline"})}),
            bulleted({"Spring: clean the gutters", "Autumn: service the boiler", "Winter: check the smoke alarms"}),
            to_do("Book the boiler service", false), to_do("Replace the hall light", true),
            paragraph({text("Plumber: see https://plumbing.example.com for the booking page.")})}),
      note("Family Contacts",
           {paragraph({text("Doctor's surgery opens at 8:00; the out-of-hours number is on the fridge.")}),
            paragraph({text("School office: "), text("ask for the attendance line", {"italic"}), text(".")})}),
      note("Gift Ideas", {to_do("A scarf for Mum", false), to_do("Board game for the twins", true),
                          paragraph({text("Old idea", {"strikethrough"})})}),
  };
}

}  // namespace talvo::notes
