#pragma once

// The step handlers of the XML query language in the operation table. Each
// reaches its engine through the current-engine pointer and returns non-zero
// to go on.

namespace vexo::imdb::compiled {

// XML files: LOAD into an XML table, SAVE of one.
int ImdbOpXmlLoad();
int ImdbOpXmlSave();

// FOR restrictions: narrow a variable's candidates by a path term.
int ImdbOpForLess();
int ImdbOpForLessEqual();
int ImdbOpForEqual();
int ImdbOpForGreaterEqual();
int ImdbOpForGreater();
int ImdbOpForNotEqual();
int ImdbOpForIn();
int ImdbOpForNotIn();
int ImdbOpForLike();
int ImdbOpForNotLike();
int ImdbOpForBetween();
int ImdbOpForNotBetween();

// FOR bindings, predicate lists and the tuple list.
int ImdbOpForEmpty();
int ImdbOpForWhere();
int ImdbOpForScan();
int ImdbOpForIndex();
int ImdbOpForGroupWhere();
int ImdbOpTupleStart();
int ImdbOpTupleExpand();
int ImdbOpForChildPath();
int ImdbOpForSequencePath();

// Path values, LET values and the scalar operations on them.
int ImdbOpPathCount();
int ImdbOpPathSum();
int ImdbOpPathAvg();
int ImdbOpPathMax();
int ImdbOpPathMin();
int ImdbOpPathValue();
int ImdbOpPathText();
int ImdbOpLetValue();
int ImdbOpFalse();
int ImdbOpConcat();
int ImdbOpNumberIn();
int ImdbOpNumberNotIn();
int ImdbOpNumberBetween();
int ImdbOpNumberNotBetween();

// LET values and RETURN aggregates.
int ImdbOpDistinctCandidates();
int ImdbOpLetCount();
int ImdbOpLetSum();
int ImdbOpLetAvg();
int ImdbOpLetMax();
int ImdbOpLetMin();
int ImdbOpLetSequence();
int ImdbOpReturnCount();
int ImdbOpReturnDistinct();
int ImdbOpReturnAvg();
int ImdbOpReturnSum();
int ImdbOpReturnMin();
int ImdbOpReturnMax();

// Value steps: XML text, names, last(), SQL subselect values, the context
// of a path predicate.
int ImdbOpXqlPathXml();
int ImdbOpXqlPathName();
int ImdbOpXqlSequenceXml();
int ImdbOpXqlSubselectValue();
int ImdbOpXqlPredicateContext();
int ImdbOpXqlLastPosition();

// Node updates over the targets of a path.
int ImdbOpXqlDelete();
int ImdbOpXqlRename();
int ImdbOpXqlReplaceValue();
int ImdbOpXqlReplaceWithAttribute();
int ImdbOpXqlReplaceWithText();
int ImdbOpXqlReplaceWithSqlRows();
int ImdbOpXqlReplaceWithXmlSubselect();
int ImdbOpXqlReplaceWithPath();
int ImdbOpXqlReplaceWithSequence();
int ImdbOpXqlInsertAttribute();
int ImdbOpXqlInsertSequence();
int ImdbOpXqlInsertPath();
int ImdbOpXqlInsertText();
int ImdbOpXqlInsertSqlRows();
int ImdbOpXqlInsertXmlSubselect();

// RETURN rows, subselect sources and the steps on whole tables.
int ImdbOpXqlReturn();
int ImdbOpXqlReturnIntoTable();
int ImdbOpXqlReturnIntoXmlTable();
int ImdbOpXqlBindSqlColumns();
int ImdbOpXqlSqlTablesAsXml();
int ImdbOpXqlBindXmlSubselect();
int ImdbOpXqlBindSqlRows();
int ImdbOpXqlKeepTempTable();
int ImdbOpXqlDropTempTable();
int ImdbOpXqlDropTokenRows();
int ImdbOpXqlTableInsertText();
int ImdbOpXqlTableInsertXmlSubselect();
int ImdbOpXqlTableInsertSqlRows();
int ImdbOpXqlDeleteAll();

// General comparisons of two operands, paths or values.
int ImdbOpXqlLess();
int ImdbOpXqlLessEqual();
int ImdbOpXqlEqual();
int ImdbOpXqlGreaterEqual();
int ImdbOpXqlGreater();
int ImdbOpXqlNotEqual();

// A path below a variable's current node against constants.
int ImdbOpPathLess();
int ImdbOpPathLessEqual();
int ImdbOpPathEqual();
int ImdbOpPathGreaterEqual();
int ImdbOpPathGreater();
int ImdbOpPathNotEqual();
int ImdbOpConstPathLess();
int ImdbOpConstPathLessEqual();
int ImdbOpConstPathEqual();
int ImdbOpConstPathGreaterEqual();
int ImdbOpConstPathGreater();
int ImdbOpConstPathNotEqual();
int ImdbOpPathIn();
int ImdbOpPathNotIn();
int ImdbOpPathLike();
int ImdbOpPathNotLike();
int ImdbOpPathBetween();
int ImdbOpPathNotBetween();

}  // namespace vexo::imdb::compiled
