// The text operators of content streams: a text state that the operators
// change, and text objects that the showing operators leave, each measured
// and decoded with the page's font.
#include "pdf/reader/pdf_text_operators.h"

#include <cstdlib>

#include "pdf/document/pdf_text.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/reader/pdf_file.h"
#include "pdf/reader/pdf_scan.h"

namespace vexo::pdf {

// Matrices hold six numbers, the third column being 0 0 1, and the left one applies first. Order
// matters: Translation(10, 0) times {2, 0, 0, 2, 100, 50} ends in 10*2+100 = 120 and 50, so the
// move is scaled by the matrix on the right. Swapped arguments would give 110 instead.
PdfTextMatrix MultiplyMatrices(const PdfTextMatrix& a, const PdfTextMatrix& b) {
  return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3],        a[2] * b[0] + a[3] * b[2],
          a[2] * b[1] + a[3] * b[3], a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
}

namespace {

PdfTextMatrix Translation(float x, float y) { return {1, 0, 0, 1, x, y}; }

// The messages of one operator: too few operands, an empty one, a bad one.
struct Messages {
  const char* none;
  const char* empty;
  const char* invalid;
};

// atof gives 0 for text without a number, which could not be told from a real 0, so callers test
// the token with IsNumberToken first.
float Number(const std::string& token) { return static_cast<float>(std::atof(token.c_str())); }

// The last `count` operands as numbers.
std::vector<float> Numbers(const std::vector<std::string>& operands, size_t count, const Messages& messages) {
  // This check also keeps the subtraction below from wrapping around, since both sizes are
  // unsigned.
  if (operands.size() < count) throw PdfOperatorError(messages.none);
  std::vector<float> values;
  // Counts from the end, so surplus operands in front are ignored: of 9 5 7 with a count of 2, the
  // result is 5 and 7.
  for (size_t i = operands.size() - count; i < operands.size(); ++i) {
    if (operands[i].empty()) throw PdfOperatorError(messages.empty);
    if (!IsNumberToken(operands[i])) throw PdfOperatorError(messages.invalid);
    values.push_back(Number(operands[i]));
  }
  return values;
}

// Tests the outer characters only, so a dictionary in << >> passes as well; AddToObjects tells it
// from a hexadecimal string by the second character. The length test comes first because front and
// back need a non-empty string.
bool IsTextToken(const std::string& token) {
  return token.size() >= 2 &&
         ((token.front() == '(' && token.back() == ')') || (token.front() == '<' && token.back() == '>'));
}

// The result refers into the operand list and is valid only as long as that list is left
// unchanged.
const std::string& TextOperand(const std::vector<std::string>& operands, const Messages& messages) {
  if (operands.empty()) throw PdfOperatorError(messages.none);
  const std::string& text = operands.back();
  if (text.empty()) throw PdfOperatorError(messages.empty);
  if (!IsTextToken(text)) throw PdfOperatorError(messages.invalid);
  return text;
}

// Moves down from the start of the line, not from where the last text ended, hence line_matrix as
// the source. With a leading of 14 the new line starts 14 units lower in text space.
void NextLine(PdfTextState& state) {
  state.line_matrix = MultiplyMatrices(Translation(0, -state.leading), state.line_matrix);
  state.text_matrix = state.line_matrix;
}

void Show(CPdfFile& file, const std::string& text, const char* failure) {
  // The object takes its matrix from the state as it is now, so the advance must come afterwards;
  // done earlier, the text would be placed at its own end.
  const CPdfTextObject* object = file.AddToObjects(text);
  // AddToObjects returns null for an empty token and in no other case; a font that is not found
  // does not lead here.
  if (object == nullptr) throw PdfOperatorError(failure);
  PdfTextState& state = file.GetTextState();
  // The width goes in on the left, in text space, so the matrix scales it. line_matrix stays,
  // which lets a later Td or T* still start from the beginning of the line.
  state.text_matrix = MultiplyMatrices(Translation(object->width, 0), state.text_matrix);
}

void MoveText(PdfTextState& state, float x, float y) {
  state.line_matrix = MultiplyMatrices(Translation(x, y), state.line_matrix);
  state.text_matrix = state.line_matrix;
}

void SetMatrix(CPdfFile& file, const std::vector<std::string>& operands) {
  // The operands are checked in full before the state is touched, so a throw leaves both matrices
  // as they were.
  const auto v = Numbers(operands, 6,
                         {"No values for \\Tm\\ operator!", "Value for \\Tm\\ operator is empty!",
                          "Invalid value parameter for \\Tm\\ operator!"});
  PdfTextState& state = file.GetTextState();
  // Replaces the text matrix instead of adding to it: two Tm in a row do not accumulate.
  // base_matrix on the right carries the result on from text space.
  state.text_matrix = MultiplyMatrices({v[0], v[1], v[2], v[3], v[4], v[5]}, state.base_matrix);
  state.line_matrix = state.text_matrix;
}

void MoveLine(CPdfFile& file, const std::vector<std::string>& operands) {
  const auto v = Numbers(operands, 2,
                         {"No values for \\Td\\ operator!", "Value for \\Td\\ operator is empty!",
                          "Invalid value parameter for \\Td\\ operator!"});
  MoveText(file.GetTextState(), v[0], v[1]);
}

void MoveLineLeading(CPdfFile& file, const std::vector<std::string>& operands) {
  const auto v = Numbers(operands, 2,
                         {"No values for \\TD\\ operator!", "Value for \\TD\\ operator is empty!",
                          "Invalid value parameter for \\TD\\ operator!"});
  PdfTextState& state = file.GetTextState();
  // The sign is turned because leading counts downwards: 0 -14 TD stores 14, and a following T*
  // then moves by -14 again.
  state.leading = -v[1];
  MoveText(state, v[0], v[1]);
}

void NextLineOperator(CPdfFile& file, const std::vector<std::string>& /*operands*/) { NextLine(file.GetTextState()); }

void CharSpacing(CPdfFile& file, const std::vector<std::string>& operands) {
  // A count of 1 guarantees that element 0 exists, and the number is copied out before the
  // temporary vector is gone.
  file.GetTextState().char_spacing = Numbers(operands, 1,
                                             {"No value for \\Tc\\ operator!", "Value for \\Tc\\ operator is empty!",
                                              "Invalid value parameter for \\Tc\\ operator!"})[0];
}

void WordSpacing(CPdfFile& file, const std::vector<std::string>& operands) {
  file.GetTextState().word_spacing = Numbers(operands, 1,
                                             {"No value for \\Tw\\ operator!", "Value for \\Tw\\ operator is empty!",
                                              "Invalid value parameter for \\Tw\\ operator!"})[0];
}

void Scaling(CPdfFile& file, const std::vector<std::string>& operands) {
  // Kept as the operand gives it, a percentage where 100 is normal width, and handed on like that
  // to the width functions of the font.
  file.GetTextState().scaling = Numbers(operands, 1,
                                        {"No value for \\Tz\\ operator!", "Value for \\Tz\\ operator is empty!",
                                         "Invalid value parameter for \\Tz\\ operator!"})[0];
}

void Leading(CPdfFile& file, const std::vector<std::string>& operands) {
  file.GetTextState().leading = Numbers(operands, 1,
                                        {"No value for \\TL\\ operator!", "Value for \\TL\\ operator is empty!",
                                         "Invalid value parameter for \\TL\\ operator!"})[0];
}

void SelectFont(CPdfFile& file, const std::vector<std::string>& operands) {
  // Numbers below asks for the size alone, so the presence of the name in front of it has to be
  // checked here.
  if (operands.size() < 2) throw PdfOperatorError("No value for \\Tf\\ operator!");
  const float size = Numbers(operands, 1,
                             {"No value for \\Tf\\ operator!", "Value for \\Tf\\ operator is empty!",
                              "Invalid value parameter for \\Tf\\ operator!"})[0];
  PdfTextState& state = file.GetTextState();
  state.font_size = size;
  // Selecting a font also resets the leading to its size: after a 12 point Tf, T* moves by 12
  // until TL or TD sets another value.
  state.leading = size;
  state.font_name = operands[operands.size() - 2];
}

void ShowText(CPdfFile& file, const std::vector<std::string>& operands) {
  const std::string& text = TextOperand(operands, {"No text for \\Tj\\ operator!", "Text for \\Tj\\ operator is empty!",
                                                   "Invalid text parameter for \\Tj\\ operator!"});
  Show(file, text, "AddToObjects failed - \\Tj\\ operator");
}

// The apostrophe moves from the text matrix, not from the line matrix.
void ShowNextLine(CPdfFile& file, const std::vector<std::string>& operands, const Messages& messages,
                  const char* failure) {
  // Checked before the matrix moves, so a bad operand does not leave the position one line lower.
  const std::string& text = TextOperand(operands, messages);
  PdfTextState& state = file.GetTextState();
  state.text_matrix = MultiplyMatrices(Translation(0, -state.leading), state.text_matrix);
  Show(file, text, failure);
}

void Apostrophe(CPdfFile& file, const std::vector<std::string>& operands) {
  ShowNextLine(file, operands,
               {"No text for \\'\\ operator!", "Text for \\'\\ operator is empty!",
                "Invalid text parameter for \\'\\ operator!"},
               "AddToObjects failed - \\'\\ operator");
}

void Quote(CPdfFile& file, const std::vector<std::string>& operands) {
  if (operands.size() < 3) throw PdfOperatorError("No values for \\\"\\ operator!");
  // The two spacings stand in front of the string, out of reach for Numbers, which reads from the
  // end: in 1 2 (a) the word spacing is 1 and the character spacing 2.
  const std::string& aw = operands[operands.size() - 3];
  const std::string& ac = operands[operands.size() - 2];
  if (aw.empty() || ac.empty() || !IsNumberToken(aw) || !IsNumberToken(ac)) {
    throw PdfOperatorError("Array for \\\"\\ operator contain invalid value!");
  }
  PdfTextState& state = file.GetTextState();
  // Both spacings must be set before the text is shown, because AddToObjects copies them into the
  // object and measures the width with them.
  state.word_spacing = Number(aw);
  state.char_spacing = Number(ac);
  ShowNextLine(file, operands,
               {"No text for \\\"\\ operator!", "Text for \\\"\\ operator is empty!",
                "Invalid text parameter for \\\"\\ operator!"},
               "AddToObjects failed - \\\"\\ operator");
}

void ShowArray(CPdfFile& file, const std::vector<std::string>& operands) {
  if (operands.empty()) throw PdfOperatorError("No array for \\TJ\\ operator!");
  const std::string& array = operands.back();
  if (array.empty()) throw PdfOperatorError("Array for \\TJ\\ operator is empty!");
  if (array.size() < 2 || array.front() != '[' || array.back() != ']') {
    throw PdfOperatorError("Invalid array parameter for \\TJ\\ operator!");
  }
  // The brackets have to go, since NextToken would otherwise return the whole array as one value.
  // For [] the inner text is empty and the loop ends at once.
  const std::string inner = array.substr(1, array.size() - 2);
  size_t position = 0;
  for (;;) {
    const std::string token = NextToken(inner, position);
    if (token.empty()) break;
    // Each string becomes a text object of its own, placed where the one before it ended. Tokens
    // that are neither string nor number are passed over.
    if (IsTextToken(token)) {
      Show(file, token, "AddToObjects failed - \\TJ\\ operator");
    } else if (IsNumberToken(token)) {
      PdfTextState& state = file.GetTextState();
      state.text_matrix = MultiplyMatrices(Translation(-Number(token) * 0.001F, 0), state.text_matrix);
    }
  }
}

// Takes operators that are known but leave the text state alone; the unused parameters keep the
// signature that the operator table needs.
void Ignore(CPdfFile& /*file*/, const std::vector<std::string>& /*operands*/) {}

void SaveState(CPdfFile& file, const std::vector<std::string>& /*operands*/) {
  PdfTextState& state = file.GetTextState();
  // The braces fill the entry by position, so this order has to match the order of the members in
  // Saved.
  state.saved.push_back({state.leading, state.word_spacing, state.char_spacing, state.scaling});
}

void RestoreState(CPdfFile& file, const std::vector<std::string>& /*operands*/) {
  PdfTextState& state = file.GetTextState();
  // A Q without a matching q is ignored, as back and pop_back need a non-empty stack.
  if (state.saved.empty()) return;
  // Copied, not referenced: pop_back destroys the entry before its values are read.
  const PdfTextState::Saved saved = state.saved.back();
  state.saved.pop_back();
  state.leading = saved.leading;
  state.word_spacing = saved.word_spacing;
  state.char_spacing = saved.char_spacing;
  state.scaling = saved.scaling;
}

// The string tokens of a shown operand, without delimiters and escapes.
std::string StringBytes(const std::string& token) {
  if (token.front() == '(') {
    std::string bytes = token.substr(1, token.size() - 2);
    UnescapePdfString(bytes);
    return bytes;
  }
  return token.substr(1, token.size() - 2);
}

}  // namespace

void CPdfFile::InstallTextOperators() {
  // The assignment replaces the whole table, so entries made earlier do not survive it.
  text_operators_ = {
      {"Tm", SetMatrix}, {"Td", MoveLine}, {"TD", MoveLineLeading}, {"T*", NextLineOperator}, {"'", Apostrophe},
      {"\"", Quote},     {"Tj", ShowText}, {"TJ", ShowArray},       {"Tc", CharSpacing},      {"Tw", WordSpacing},
      {"Tz", Scaling},   {"TL", Leading},  {"Tf", SelectFont},      {"Tr", Ignore},           {"Ts", Ignore},
  };
  state_operators_ = {{"q", SaveState}, {"Q", RestoreState}};
}

// Stores one text object with a copy of the current text state, measured and decoded with the
// page's font. The state itself is only read; Show moves the text matrix by the width found here.
CPdfTextObject* CPdfFile::AddToObjects(const std::string& token) {
  if (token.empty()) return nullptr;
  const PdfTextState& state = text_state_;
  CPdfTextObject object;
  object.file = this;
  object.matrix = state.text_matrix;
  object.raw_text = token;
  object.font_name = state.font_name;
  object.font_size = state.font_size;
  object.word_spacing = state.word_spacing;
  object.char_spacing = state.char_spacing;
  object.scaling = state.scaling;
  object.page_index = state.page_index;
  // Without a font the object is still stored, with its raw token and matrix, but nothing is
  // measured or decoded.
  if (const CPdfFont* font = GetPageFont(state.page_index, state.font_name)) {
    object.base_font_name = font->GetBaseFontName();
    size_t position = 0;
    bool decoding = true;
    for (std::string part = NextToken(token, position); !part.empty(); part = NextToken(token, position)) {
      const bool literal = part.front() == '(';
      const bool hex = part.front() == '<' && part.size() >= 2 && part[1] != '<';
      if (!literal && !hex) {
        if (IsNumberToken(part)) {
          object.width -= Number(part) * 0.001F;
        } else {
          // An unexpected token ends the decoding for the rest of the operand, while the strings
          // behind it still add to the width.
          decoding = false;
        }
        continue;
      }
      const std::string bytes = StringBytes(part);
      object.width += literal ? font->GetTextWidth(PdfText(bytes), state.font_size, state.char_spacing,
                                                   state.word_spacing, state.scaling)
                              : font->GetHexTextWidth(bytes, state.font_size, state.char_spacing, state.word_spacing,
                                                      state.scaling);
      if (!decoding) continue;
      // Codes of one byte through the encoding, or of the ToUnicode map's
      // length.
      const std::string raw = hex ? DecodeHexString(bytes) : bytes;
      const auto* first = font->GetFirstGlyphEntry();
      // The length of the first key stands for all codes of the font. With four digits per_code is
      // 2, and <0041> is looked up as 0041; without a map each byte is a code, so (A) gives 41.
      const size_t digits = first == nullptr ? 2 : first->first.size();
      const size_t per_code = first == nullptr || digits < 4 ? 1 : digits / 2;
      static constexpr char kHex[] = "0123456789ABCDEF";
      for (size_t i = 0; i < raw.size(); i += per_code) {
        std::string code;
        // The second bound lets a string that ends in the middle of a code finish with a shorter
        // one instead of reading past the end.
        for (size_t k = i; k < i + per_code && k < raw.size(); ++k) {
          const auto byte = static_cast<unsigned char>(raw[k]);
          code += kHex[byte >> 4U];
          code += kHex[byte & 15U];
        }
        // Keys of a single digit have no leading zero, so byte 5 is looked up as 5, not 05.
        if (first != nullptr && digits < 2) code.erase(0, 1);
        ToUpperText(code);
        object.text += static_cast<char16_t>(ParseHex(font->GetUnicodeForCode(code)));
      }
    }
  }
  // The container is ordered by matrix and admits several objects with an equal one, so text shown
  // twice at the same place is kept twice. The returned pointer leads to the stored object, not to
  // the local one, which has been moved from.
  const auto inserted = text_objects_.emplace(object.matrix, std::move(object));
  return &inserted->second;
}

}  // namespace vexo::pdf
