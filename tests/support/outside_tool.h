#pragma once

#include <string>
#include <vector>

namespace vexo::test {

struct ToolResult {
  int exit_code = -1;
  std::string output;  // standard output and standard error together
};

// Runs an outside program that judges our output (xmllint, openssl, qpdf...).
// Arguments are passed as they are, without a shell. A missing program is a
// test failure, never a skip: the result then carries exit code 127.
ToolResult RunTool(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& standard_input = {});

// pdftotext's words of a PDF file with their boxes, as HTML. The words go
// through a file of their own beside the PDF: the tool's notes on standard
// error would otherwise fall into the middle of them. On failure the output
// holds the tool's messages.
ToolResult PdfWordBoxes(const std::string& pdf, const std::vector<std::string>& options = {});

// The lines of a tool's output or of a file's text, without their line ends.
[[nodiscard]] std::vector<std::string> SplitLines(const std::string& text);

}  // namespace vexo::test
