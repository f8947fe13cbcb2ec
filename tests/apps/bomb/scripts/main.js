// Keeps every string it makes, until the engine's memory runs out.
const kept = [];
for (let i = 0; ; ++i) kept.push('x'.repeat(1024) + i);
