/*
 * The web terminal's own script: an xterm.js terminal that fills the
 * window, joined to tarnd over the WebSocket at /ws.  Keys go to tarnd as
 * binary messages of UTF-8 bytes; the node's output comes back the same
 * way; "size COLUMNS ROWS" tells tarnd the terminal's size on opening and
 * after each resize of the window.
 */
(function () {
  "use strict";
  /* The sixteen colours of the PC's text screen, as the board's ANSI
   * screens were drawn for, and a font whose box and block glyphs join. */
  var term = new Terminal({
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", "Courier New", monospace',
    fontSize: 16,
    lineHeight: 1.0,
    letterSpacing: 0,
    cursorBlink: true,
    drawBoldTextInBrightColors: true,
    scrollback: 1000,
    theme: {
      background: "#000000", foreground: "#aaaaaa", cursor: "#aaaaaa",
      black: "#000000", red: "#aa0000", green: "#00aa00", yellow: "#aa5500",
      blue: "#0000aa", magenta: "#aa00aa", cyan: "#00aaaa", white: "#aaaaaa",
      brightBlack: "#555555", brightRed: "#ff5555", brightGreen: "#55ff55", brightYellow: "#ffff55",
      brightBlue: "#5555ff", brightMagenta: "#ff55ff", brightCyan: "#55ffff", brightWhite: "#ffffff"
    }
  });
  var fit = new FitAddon.FitAddon();
  term.loadAddon(fit);
  term.open(document.getElementById("terminal"));
  fit.fit();
  window.tarnTerminal = term;

  var scheme = location.protocol === "https:" ? "wss://" : "ws://";
  var socket = new WebSocket(scheme + location.host + "/ws");
  socket.binaryType = "arraybuffer";
  var encoder = new TextEncoder();

  function sendSize() {
    if (socket.readyState === WebSocket.OPEN) socket.send("size " + term.cols + " " + term.rows);
  }
  socket.onopen = function () {
    sendSize();
    term.focus();
  };
  socket.onmessage = function (e) {
    term.write(new Uint8Array(e.data));
  };
  socket.onclose = function () {
    term.write("\r\n\x1b[0m[The call has ended.]\r\n");
    window.tarnClosed = true;
  };
  term.onData(function (data) {
    if (socket.readyState === WebSocket.OPEN) socket.send(encoder.encode(data));
  });
  term.onResize(sendSize);
  window.addEventListener("resize", function () { fit.fit(); });
})();
