// Never yields: only a long Back ends it.
for (;;) {}
