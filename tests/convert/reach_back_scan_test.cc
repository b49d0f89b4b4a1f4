// Which markup may have its pages laid out and let go while it is read.
#include "convert/tag/reach_back_scan.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace vexo {
namespace {

TEST(ReachBackScan, SetUpBeforeTheFirstTableAndForwardTagsAnywhereReachNoPageAgain) {
  const struct {
    std::vector<std::string_view> tags;  // texts of the tag table's rows, in markup order
    bool reaches_back;
  } cases[] = {
      {{}, false},
      {{"<document", "<metrics", "<margins ", "<footer>", "<pagenbr>", "<pagenbrs>", "</footer>",
        "<font",     "<par ",    "<bold>",    "</bold>",  "<p>",       "<anchor",    "<bookmark",
        "<table",    "<table",   "</table>",  "<table",   "</table>",  "<p>"},
       false},
      {{"<table", "</table>", "<margins "}, true},
      {{"<table", "<header>", "</header>"}, true},
      {{"<table", "<document"}, true},
      // Text or line ends in the body make the pages that a setting reaches.
      {{"<p>", "<header>"}, true},
      {{"<l>", "<margins "}, true},
      {{"<pagenbr>", "<document"}, true},
      // Line ends in a header or a style's definition do not.
      {{"<header>", "<p>", "<l>", "</header>", "<footer>", "<pagenbr>", "</footer>", "<style", "<p>", "</style>",
        "<document"},
       false},
      {{"<p>", "<pagebreak>"}, true},
      {{"<p>", "<sectionbreak>"}, true},
      {{"<nopagebreak>", "<p>", "</nopagebreak>"}, true},
      {{"<reference", "</reference"}, true},
      {{"<textframe ", "</textframe>"}, true},
      {{"<layer ", "</layer>"}, true},
      {{"<template "}, true},
      {{"<image"}, true},
      {{"<library"}, true},
      {{"<table", "<p>", "<fillpagebreak>"}, true},
  };
  const struct {
    std::vector<std::string_view> parts;  // tags, and text in quotes
    bool reaches_back;
  } texts[] = {
      {{"'body'", "<header>"}, true},
      {{"' \t\r\n'", "<header>", "'Kopf'", "</header>", "<document"}, false},
      {{"<style", "'shown nowhere'", "</style>", "<margins "}, false},
      {{"<footer", "'Fuss'", "</footer>", "'text'", "<footer"}, true},
  };
  for (const auto& c : texts) {
    CReachBackScan scan;
    for (const std::string_view part : c.parts) {
      if (part.front() == '\'') {
        scan.NoteText(part.substr(1, part.size() - 2));
      } else {
        scan.Note(part);
      }
    }
    EXPECT_EQ(scan.ReachesBack(), c.reaches_back) << c.parts.back();
  }
  for (const auto& c : cases) {
    CReachBackScan scan;
    for (const std::string_view tag : c.tags) scan.Note(tag);
    EXPECT_EQ(scan.ReachesBack(), c.reaches_back) << (c.tags.empty() ? "" : c.tags.back());
  }
}

}  // namespace
}  // namespace vexo
