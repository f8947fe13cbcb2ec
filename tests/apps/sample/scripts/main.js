// Shows how many times it was started and counts up from there, in the colour of its settings.
const API = 'http://127.0.0.1/api';
const ID = 'sample';

const starts = Number(localStorage.getItem('starts') || 0) + 1;
localStorage.setItem('starts', String(starts));
console.info('start', starts);

let settings = {show_seconds: true, step: 1, greeting: 'Hi', look: {color: '#13F562'}};

function draw(text) {
  const body = {
    application_name: ID,
    elements: [{id: 'count', type: 'text', text, font: 'bold', color: settings.look.color,
                align: 'center', x: 36, y: 8, timeout: 10}],
  };
  return fetch(`${API}/display/draw`, {method: 'POST', body: JSON.stringify(body),
                                        headers: {'Content-Type': 'application/json'}});
}

let ticks = 0;
function tick() {
  ticks += settings.step;
  draw(settings.show_seconds ? `#${starts} ${ticks}` : `${settings.greeting} #${starts}`)
    .catch((error) => console.error('draw', error));
}

fetch(`${API}/apps/settings?app_id=${ID}`)
  .then((response) => (response.ok ? response.json() : null))
  .then((document) => {
    if (document) settings = document.values;
  })
  .catch((error) => console.warn('settings', error))
  .finally(() => {
    tick();
    setInterval(tick, 1000);
  });
