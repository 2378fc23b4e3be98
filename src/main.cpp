// The tarnwick program.
int main() { return 0; }
