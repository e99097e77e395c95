// The floor of "pellox-cli --version": a program that links only the C++
// runtime and prints one line the same way.
#include <iostream>

int main() {
  std::cout << "floor 1.0.0.0" << '\n';
  return 0;
}
