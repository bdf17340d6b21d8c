// --- Numbers as the page shows them.

// Short numbers: four significant digits, and an exponent for the very
// large and the very small, so that 1e18 does not take a line of its own.
function formatNumber(value) {
  if (value === null)
    return 'no plane';
  const rounded = Number(value.toPrecision(4));
  if (rounded !== 0 && (Math.abs(rounded) >= 1e6 || Math.abs(rounded) < 1e-6))
    return rounded.toExponential().replace('e+', 'e');
  return rounded.toString();
}

// A distance from a plane with its side: +0.004, −0.004, 0.
function formatSigned(value) {
  const text = formatNumber(Math.abs(value));
  return value > 0 && text !== '0' ? '+' + text : value < 0 && text !== '0' ? '−' + text : text;
}

// A coordinate as the file's single-precision number: the fewest digits
// that read back as the same number.
function formatCoordinate(value) {
  if (!isFinite(value))
    return String(value);
  for (let digits = 1; digits < 9; ++digits) {
    const text = value.toPrecision(digits);
    if (Math.fround(Number(text)) === value)
      return String(Number(text)).replace('e+', 'e');
  }
  return String(Number(value.toPrecision(9))).replace('e+', 'e');
}

// The largest of 1, 2 and 5 times a power of ten that is at most value,
// and at least 1.
function roundFactor(value) {
  if (!(value >= 1) || !isFinite(value))
    return 1;
  let power = Math.pow(10, Math.floor(Math.log10(value)));
  if (power * 10 <= value)
    power *= 10;  // where the logarithm fell just short of a whole number
  for (const step of [5, 2, 1]) {
    if (step * power <= value)
      return step * power;
  }
  return power;
}

function cssColour(rgb) {
  return 'rgb(' + rgb.join(', ') + ')';
}

function colourOf(rgb) {
  return new THREE.Color(rgb[0] / 255, rgb[1] / 255, rgb[2] / 255);
}
