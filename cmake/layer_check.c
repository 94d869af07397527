/* The program of a module's layer check (cmake/gvm.cmake): it links every
   object of the module with the layers below it and nothing else, so a call
   into a higher layer is an undefined reference. */
int main(void) { return 0; }
