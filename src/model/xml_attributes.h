#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/string_ex.h"
#include "foundation/xml_document.h"

namespace vexo {

// The stored form of a model class is described once, as a template over a
// form, in the order in which the writer writes it:
//
//   template <class Self, class Form>
//   static bool Describe(Self& self, Form& form) {
//     form.Text("Name", self.name_);
//     form.Clamped("ObjectType", self.object_type_, 0, 3, 0);
//     return form.Element("NodeUI", [&] { ... });
//   }
//
// XmlWriteForm (with a const Self) writes the description onto the current
// element of a document; XmlReadForm (with a mutable Self) reads it back from
// the current element. Reading follows the conventions of the design files:
// an absent attribute reads as empty text or 0, not as a default; an
// enumerated value outside its range becomes the fallback that its class
// names; child elements are searched after the child found last, so they are
// found only in the writer's order.
//
// Where the two directions differ beyond that (legacy names, lists that are
// rebuilt from copies), a description asks Form::kReading.

namespace xml_form {

// |value| that never overflows: the most negative number gives the largest.
[[nodiscard]] inline int32_t Absolute(int32_t value) {
  if (value == std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::max();
  return value < 0 ? -value : value;
}

}  // namespace xml_form

class XmlWriteForm {
 public:
  static constexpr bool kReading = false;

  explicit XmlWriteForm(CXmlDocument& document) : document_(document) {}

  [[nodiscard]] CXmlDocument& document() const { return document_; }

  void Text(const char* name, const CStringEx& value) const { document_.SetAttribute(name, value.c_str()); }
  void Int(const char* name, int32_t value) const { document_.SetAttribute(name, value); }
  void Bool(const char* name, bool value) const { document_.SetAttribute(name, value ? 1 : 0); }
  void Clamped(const char* name, int32_t value, int32_t /*low*/, int32_t /*high*/, int32_t /*fallback*/) const {
    Int(name, value);
  }
  void Absolute(const char* name, int32_t value) const { Int(name, value); }

  // A child element whose text content is the value (always written).
  void ElementText(const char* name, const CStringEx& value) const { document_.AddChildElement(name, value.c_str()); }

  // A child element with content of its own: added, entered, described, left.
  // A child that cannot be added is skipped with its content.
  template <class Body>
  bool Element(const char* name, Body&& body) const {
    if (!document_.AddChildElement(name, nullptr)) return false;
    document_.EnterElement();
    body();
    document_.LeaveElement();
    return true;
  }

  // An object that writes its own child element (a stored expression, a
  // nested list object).
  template <class T>
  void Object(const T& object) const {
    object.WriteXML(document_);
  }

  // One element per entry, each added by the entry itself.
  template <class Range, class Make, class Add>
  void Entries(const char* /*entry_name*/, const Range& entries, Make&& /*make*/, Add&& /*add*/) const {
    for (const auto& entry : entries) entry->WriteXML(document_);
  }

  // One element per entry, added here; the entry writes onto it.
  template <class Range, class Make, class Add>
  void Records(const char* entry_name, const Range& entries, Make&& /*make*/, Add&& /*add*/) const {
    for (const auto& entry : entries) Element(entry_name, [&] { entry->WriteXML(document_); });
  }

  // A container element around Entries or Records; written also when the
  // list is empty.
  template <class Range, class Make, class Add>
  void List(const char* container, const char* entry_name, const Range& entries, Make&& make, Add&& add) const {
    Element(container, [&] { this->Entries(entry_name, entries, make, add); });
  }
  template <class Range, class Make, class Add>
  void ListOfRecords(const char* container, const char* entry_name, const Range& entries, Make&& make,
                     Add&& add) const {
    Element(container, [&] { Records(entry_name, entries, make, add); });
  }

 private:
  CXmlDocument& document_;
};

class XmlReadForm {
 public:
  static constexpr bool kReading = true;

  explicit XmlReadForm(CXmlDocument& document) : document_(document) {}

  [[nodiscard]] CXmlDocument& document() const { return document_; }

  void Text(const char* name, CStringEx& value) const { value = document_.GetAttribute(name); }
  void Int(const char* name, int32_t& value) const { value = document_.GetAttributeInt(name); }
  void Bool(const char* name, bool& value) const { value = document_.GetAttributeInt(name) != 0; }
  void Clamped(const char* name, int32_t& value, int32_t low, int32_t high, int32_t fallback) const {
    value = document_.GetAttributeInt(name);
    if (value < low || value > high) value = fallback;
  }
  void Absolute(const char* name, int32_t& value) const { value = xml_form::Absolute(document_.GetAttributeInt(name)); }

  // Takes the text of the child element when there is one; otherwise the
  // value stays as it was. Each named child is looked for among all the
  // children of the current element, so a file may hold them in any order.
  bool ElementText(const char* name, CStringEx& value) const {
    Rewind();
    if (!document_.FindChildElement(name)) return false;
    document_.EnterElement();
    value = document_.GetData();
    document_.LeaveElement();
    return true;
  }

  // Reads the child element when there is one; false otherwise, and the
  // members that the body reads keep their values.
  template <class Body>
  bool Element(const char* name, Body&& body) const {
    Rewind();
    if (!document_.FindChildElement(name)) return false;
    document_.EnterElement();
    body();
    document_.LeaveElement();
    return true;
  }

  template <class T>
  void Object(T& object) const {
    Rewind();
    object.ReadXML(document_);
  }

  // Reads every following child of the entry's name into a new object from
  // make() and hands it to add(); the caller has emptied the list. An entry
  // whose reader fails is dropped.
  template <class Range, class Make, class Add>
  void Entries(const char* entry_name, const Range& /*entries*/, Make&& make, Add&& add) const {
    Rewind();
    while (document_.FindChildElement(entry_name)) {
      document_.EnterElement();
      auto entry = make();
      const bool read = entry->ReadXML(document_);
      document_.LeaveElement();
      if (read) add(std::move(entry));
    }
  }
  template <class Range, class Make, class Add>
  void Records(const char* entry_name, const Range& entries, Make&& make, Add&& add) const {
    this->Entries(entry_name, entries, make, add);
  }

  // The entries of a container element, when it is present.
  template <class Range, class Make, class Add>
  void List(const char* container, const char* entry_name, const Range& entries, Make&& make, Add&& add) const {
    Element(container, [&] { this->Entries(entry_name, entries, make, add); });
  }
  template <class Range, class Make, class Add>
  void ListOfRecords(const char* container, const char* entry_name, const Range& entries, Make&& make,
                     Add&& add) const {
    List(container, entry_name, entries, make, add);
  }

 private:
  // Puts the cursor before the first child of the current element.
  void Rewind() const { (void)document_.SetPos(document_.parent(), document_.element(), 0); }

  CXmlDocument& document_;
};

// Writes a class's description onto the current element.
template <class T>
auto WriteDescribed(CXmlDocument& document, const T& object) {
  XmlWriteForm form(document);
  return T::Describe(object, form);
}

// Reads a class's description from the current element.
template <class T>
auto ReadDescribed(CXmlDocument& document, T& object) {
  XmlReadForm form(document);
  return T::Describe(object, form);
}

// Writes a class's description as a new child element of the current
// element; false, with nothing written, when the element cannot be added.
template <class T>
bool WriteDescribedElement(CXmlDocument& document, const char* element, const T& object) {
  XmlWriteForm form(document);
  return form.Element(element, [&] { T::Describe(object, form); });
}

}  // namespace vexo
