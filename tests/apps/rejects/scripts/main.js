// Awaits a while, then a rejection that nothing catches ends it.
for (let i = 0; i < 100; i++) await null;
await Promise.reject(new RangeError('refused'));
