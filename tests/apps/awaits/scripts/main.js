// A chain of awaits that never yields to a timer: only a long Back or a quit ends it.
(async () => {
    for (;;) await null;
})();
