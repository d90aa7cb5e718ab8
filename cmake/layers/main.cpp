// Links one layer's whole library with only the layers below it: a call
// from the layer into a layer above leaves an undefined symbol and fails the link.
int main() { return 0; }
