# Expressions, memo text scanning and the template script interpreter.
target_sources(ostrel_report_core PRIVATE
  FrExpressionContext.h FrExpressionContext.cpp
  FrExpressionValue.h FrExpressionValue.cpp
  FrExpressionFormat.h FrExpressionFormat.cpp
  FrExpressionAst.h FrExpressionParser.cpp
  FrExpressionInterp.h FrExpressionInterp.cpp FrExpressionOperators.cpp FrExpressionFunctions.cpp
  FrExpression.h FrExpression.cpp
  FrTextScanner.h FrTextScanner.cpp
  FrScript.h FrScript.cpp)
