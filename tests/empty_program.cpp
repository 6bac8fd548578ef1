// An empty C++ program, built as the three programs are: what any program
// imports through the C++ runtime and its start files without using them,
// which the test programs.runtime allows.
int main() { return 0; }
