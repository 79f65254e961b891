# Expressions, memo text scanning and the template script interpreter.
target_sources(ostrel_report_core PRIVATE
  FrExpressionContext.h FrExpressionContext.cpp
  FrExpressionValue.h
  FrExpressionFormat.h
  FrExpression.h
  FrTextScanner.h
  FrScript.h)
