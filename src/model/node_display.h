#pragma once

#include <cstdint>

#include "foundation/string_ex.h"

namespace vexo {

// Where and how a node of an ER or IFS diagram is drawn ("NodeUI" of a node).
// Colours are 32-bit values, written as signed decimals.
struct CNodeDisplay {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t CX = 0;
  int32_t CY = 0;
  // Only while it is set does the node take display values from the diagram.
  bool Synchronize = false;
  int32_t Color = 0;
  int32_t ColorBack = 0;
  int32_t ColorHeader = 0;
  int32_t ColorHeaderSel = 0;
  int32_t ColorHeaderText = 0;
  int32_t ColorHeaderSelText = 0;
  int32_t ColorSelectedItem = 0;
  bool Moveable = true;
  bool Selectable = true;
  bool Visible = true;
  bool Sizeable = true;

  // Width and height read as their absolute values.
  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Int("X", self.X);
    form.Int("Y", self.Y);
    form.Absolute("CX", self.CX);
    form.Absolute("CY", self.CY);
    form.Bool("Synchronize", self.Synchronize);
    form.Int("Color", self.Color);
    form.Int("ColorBack", self.ColorBack);
    form.Int("ColorHeader", self.ColorHeader);
    form.Int("ColorHeaderSel", self.ColorHeaderSel);
    form.Int("ColorHeaderText", self.ColorHeaderText);
    form.Int("ColorHeaderSelText", self.ColorHeaderSelText);
    form.Int("ColorSelectedItem", self.ColorSelectedItem);
    form.Bool("Moveable", self.Moveable);
    form.Bool("Selectable", self.Selectable);
    form.Bool("Visible", self.Visible);
    form.Bool("Sizeable", self.Sizeable);
  }
};

// The box of a model's main property in its diagram ("NodeUI" of a main
// property): no synchronisation and no header colours, and not moveable
// until the user says so.
struct CBoxDisplay {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t CX = 0;
  int32_t CY = 0;
  int32_t Color = 0;
  int32_t ColorBack = 0;
  bool Moveable = false;
  bool Selectable = true;
  bool Visible = true;
  bool Sizeable = true;

  template <class Self, class Form>
  static void Describe(Self& self, Form& form) {
    form.Int("X", self.X);
    form.Int("Y", self.Y);
    form.Absolute("CX", self.CX);
    form.Absolute("CY", self.CY);
    form.Int("Color", self.Color);
    form.Int("ColorBack", self.ColorBack);
    form.Bool("Moveable", self.Moveable);
    form.Bool("Selectable", self.Selectable);
    form.Bool("Visible", self.Visible);
    form.Bool("Sizeable", self.Sizeable);
  }
};

}  // namespace vexo
