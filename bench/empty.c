/* empty: a C program that does nothing. What starting a process costs, the
   yardstick for the programs' start-up. */
int main(void) { return 0; }
