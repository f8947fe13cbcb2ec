// Waits to be left: its screens are what the tests look at.
setInterval(() => {}, 1000);
