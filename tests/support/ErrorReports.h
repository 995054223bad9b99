#pragma once
// An exception that reaches the application opens the framework's error report, which waits for a click. Tests
// that show forms turn the report into a test failure that quotes it, so that nothing waits.

namespace TestSupport {

// From now on every error report fails the running test with the report's text and is answered at once.
void FailOnErrorReports();
// The framework's own report again.
void RestoreErrorReports();

}  // namespace TestSupport
