// The yardstick for the console programs' start-up: a C++ program that does nothing.
int main() {
  return 0;
}
