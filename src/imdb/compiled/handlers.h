#pragma once

// The step handlers of the operation table. Each reaches its engine through
// the current-engine pointer and returns non-zero to go on.

namespace vexo::imdb::compiled {

// Expression operators, comparisons, predicates, push and stop.
int ImdbOpAdd();
int ImdbOpSub();
int ImdbOpMul();
int ImdbOpDiv();
int ImdbOpMod();
int ImdbOpAnd();
int ImdbOpOr();
int ImdbOpNot();
int ImdbOpLess();
int ImdbOpLessEqual();
int ImdbOpEqual();
int ImdbOpGreaterEqual();
int ImdbOpGreater();
int ImdbOpNotEqual();
int ImdbOpAll();
int ImdbOpAny();
int ImdbOpIn();
int ImdbOpNotIn();
int ImdbOpLike();
int ImdbOpNotLike();
int ImdbOpExists();
int ImdbOpNotExists();
int ImdbOpBetween();
int ImdbOpNotBetween();
int ImdbOpPushOperand();
int ImdbOpStop();

// Scalar functions.
int ImdbOpLtrim();
int ImdbOpRtrim();
int ImdbOpUpper();
int ImdbOpLower();
int ImdbOpToDate();
int ImdbOpToNumber();
int ImdbOpLeft();
int ImdbOpRight();
int ImdbOpMid();
int ImdbOpRegexp();
int ImdbOpNchar();
int ImdbOpSubstring();
int ImdbOpCharindex();
int ImdbOpRegindex();

}  // namespace vexo::imdb::compiled
