// Typesets TeX to SVG for the message view. Runs as one long-lived nodejs
// process: each input line is a JSON request {"id", "latex", "display"}; each
// output line answers it with {"id", "svg"} or {"id", "error"}. A formula that
// MathJax cannot read comes back as an SVG marked data-mjx-error; the app
// treats that as a failure and shows the source.
const readline = require('readline');
const {mathjax} = require('mathjax-full/js/mathjax.js');
const {TeX} = require('mathjax-full/js/input/tex.js');
const {SVG} = require('mathjax-full/js/output/svg.js');
const {liteAdaptor} = require('mathjax-full/js/adaptors/liteAdaptor.js');
const {RegisterHTMLHandler} = require('mathjax-full/js/handlers/html.js');
const {AllPackages} = require('mathjax-full/js/input/tex/AllPackages.js');

const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);
const tex = new TeX({packages: AllPackages.filter((name) => name !== 'bussproofs' && name !== 'noundefined')});
const svg = new SVG({fontCache: 'none'});
const html = mathjax.document('', {InputJax: tex, OutputJax: svg});

function typeset(latex, display) {
  const node = html.convert(latex, {display: !!display});
  return adaptor.innerHTML(node);
}

const lines = readline.createInterface({input: process.stdin, terminal: false});
lines.on('line', (line) => {
  let request;
  try {
    request = JSON.parse(line);
  } catch (error) {
    process.stdout.write(JSON.stringify({id: null, error: 'bad request'}) + '\n');
    return;
  }
  let answer;
  try {
    answer = {id: request.id, svg: typeset(String(request.latex || ''), request.display)};
  } catch (error) {
    answer = {id: request.id, error: String(error && error.message || error)};
  }
  process.stdout.write(JSON.stringify(answer) + '\n');
});
lines.on('close', () => process.exit(0));
