// Reading the members of one object of a TOR file into the model: each problem
// is a finding on the line of the value it is about.  Used by the readers of the
// object kinds (kinds.cpp) and by the model's reading of a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "f32.h"
#include "model.h"
#include "text.h"
#include "tor.h"

namespace model {

// A count written as a number: its whole part, within the range of an int.
int count_of(float v);

// The members of one object, each read as what it must be.
class Members {
 public:
  Members(Model& model, const TorObject& tor, std::uint32_t file, std::uint32_t object, bool& unitless)
      : model_(model),
        tor_(tor),
        file_(file),
        object_(object),
        subject_(Subject::of_object(object)),
        unitless_(unitless) {}

  // The findings from here on are about one point or feed of the object.
  void about(Subject subject) { subject_ = subject; }
  // The findings since `first` are about the object as a whole after all (the
  // point or feed they were about is not kept).
  void about_object_since(std::size_t first) {
    for (std::size_t i = first; i < model_.findings.size(); ++i)
      model_.findings[i].subject = Subject::of_object(object_);
    subject_ = Subject::of_object(object_);
  }

  const Value* get(std::string_view name) const { return tor_.member(name); }
  const Value* require(std::string_view name, const Value* in = nullptr) {
    const Value* v = in ? tor_.field(*in, name) : tor_.member(name);
    if (!v) error(in ? in->line : tor_.header_line, "has no " + quoted(name));
    return v;
  }
  void error(std::uint32_t line, const std::string& what) { finding(Severity::Error, line, what); }
  void warning(std::uint32_t line, const std::string& what) { finding(Severity::Warning, line, what); }

  // A number without unit (angles, counts).
  bool number(const Value* v, float& out) {
    if (!v) return false;
    if (v->kind != ValueKind::Number) {
      error(v->line, quoted(v->name) + " is not a number");
      return false;
    }
    out = v->number;
    return true;
  }
  // A length in metres: the value times the factor of its unit.
  bool length(const Value* v, float& metres) {
    if (!v) return false;
    if (v->kind != ValueKind::Number) {
      error(v->line, quoted(v->name) + " is not a length");
      return false;
    }
    float factor = 1.0f;
    if (v->unit.empty()) {
      if (!unitless_) warning(v->line, quoted(v->name) + " has no length unit; taken in metres");
      unitless_ = true;
    } else {
      factor = unit_of(v->unit);
      if (factor == 0.0f) {
        error(v->line,
              quoted(v->name) + " has the unit " + quoted(v->unit) + ", which is no length unit (m, cm, mm, in, ft)");
        return false;
      }
    }
    metres = f32::r(f32::d(v->number) * f32::d(factor));
    return true;
  }
  // A struct of x, y, z lengths.
  bool point(const Value* v, float out[3]) {
    if (!v) return false;
    if (v->kind != ValueKind::Struct) {
      error(v->line, (v->name.empty() ? std::string("an item") : quoted(v->name)) + " is not a struct(x: , y: , z: )");
      return false;
    }
    const Value* c[3] = {nullptr, nullptr, nullptr};
    for (const Value& f : tor_.children(*v))
      if (f.name.size() == 1 && f.name[0] >= 'x' && f.name[0] <= 'z' && !c[f.name[0] - 'x']) c[f.name[0] - 'x'] = &f;
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
      if (!c[i]) {
        error(v->line, std::string("has no '") + static_cast<char>('x' + i) + "'");
        ok = false;
      } else {
        ok = length(c[i], out[i]) && ok;
      }
    }
    return ok;
  }
  // A ref(name) member; false (after a finding) when it is something else.
  bool is_ref(const Value* v) {
    if (!v) return false;
    if (v->kind != ValueKind::Ref) {
      error(v->line, quoted(v->name) + " is not a ref(name)");
      return false;
    }
    return true;
  }
  // As is_ref, the name kept in the model.
  bool ref(const Value* v, Ref& out) {
    if (!is_ref(v)) return false;
    out.name = model_.keep(v->text);
    out.line = v->line;
    return true;
  }
  // A file name or word: text, word or string.
  bool text(const Value* v, std::string& out) {
    if (!v) return false;
    if (v->kind != ValueKind::Text && v->kind != ValueKind::Word && v->kind != ValueKind::String &&
        v->kind != ValueKind::Empty) {
      error(v->line, quoted(v->name) + " is not a name");
      return false;
    }
    out = std::string(v->text);
    return true;
  }
  const Value* sequence(std::string_view name) {
    const Value* v = require(name);
    if (v && v->kind != ValueKind::Sequence) {
      error(v->line, quoted(name) + " is not a sequence(...)");
      return nullptr;
    }
    return v;
  }
  const TorObject& tor() const { return tor_; }

 private:
  // The factor of the last unit met again, without looking it up.
  float unit_of(std::string_view unit) {
    if (unit != last_unit_) {
      last_unit_ = unit;
      last_factor_ = length_factor(unit);
    }
    return last_factor_;
  }
  void finding(Severity severity, std::uint32_t line, const std::string& what) {
    model_.add_finding(severity, Check::Object, subject_, file_, line,
                       std::string(tor_.type) + " " + quoted(tor_.name) + ": " + what);
  }
  Model& model_;
  const TorObject& tor_;
  std::uint32_t file_;
  std::uint32_t object_;
  Subject subject_;
  bool& unitless_;
  std::string_view last_unit_;
  float last_factor_ = 0;
};

// The object being read, for the function of its kind.
struct Model::Reading {
  std::uint32_t file;
  const TorObject& tor;
  std::uint32_t index;  // its place in Model::objects
  Members& m;
};

}  // namespace model
