// Ends at once with an error that nothing catches.
throw new TypeError('nothing to show');
