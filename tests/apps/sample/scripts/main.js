// Shows how many times it was started and counts up from there, in the colour of its settings.
const API = 'http://127.0.0.1/api';
const ID = 'sample';

const starts = Number(localStorage.getItem('starts') || 0) + 1;
localStorage.setItem('starts', String(starts));
console.info(`start ${starts}`);

let settings = {show_seconds: true, step: 1, greeting: 'Hi', look: {color: '#13F562'}};

// Requests go to the device's own API, which knows the app by the id it draws under.
function request(path, options) {
  try {
    return fetch(`${API}/${path}`, options);
  } catch (error) {
    return Promise.reject(error);
  }
}

// Settings leave out an opaque alpha; drawing wants it written.
function rgba(color) {
  return color.length === 7 ? `${color}FF` : color;
}

function draw(text) {
  const body = {
    application_name: ID,
    elements: [{id: 'count', type: 'text', text, font: 'bold', color: rgba(settings.look.color),
                align: 'center', x: 36, y: 8, timeout: 10}],
  };
  return request('display/draw', {method: 'POST', body: JSON.stringify(body),
                                  headers: {'Content-Type': 'application/json'}});
}

let ticks = 0;
function tick() {
  ticks += settings.step;
  console.log(`tick ${ticks}`);
  draw(settings.show_seconds ? `#${starts} ${ticks}` : `${settings.greeting} #${starts}`)
    .then((response) => {
      if (!response.ok) console.warn(`draw: ${response.status}`);
    })
    .catch((error) => console.error(`draw: ${error}`));
}

request(`apps/settings?app_id=${ID}`)
  .then((response) => (response.ok ? response.json() : null))
  .then((document) => {
    if (document) settings = document.values;
  })
  .catch((error) => console.warn(`settings: ${error}`))
  .finally(() => {
    tick();
    setInterval(tick, 1000);
  });
