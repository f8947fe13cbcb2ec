// Never yields: only a long Back ends it.
console.log('spinning');
for (;;) {}
