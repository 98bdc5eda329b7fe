// The game's sound on the audio thread: blocks of interleaved stereo posted by the page, played in order, silence
// while none waits. "count" asks for the frames played and the sum of their magnitudes; "flush" drops the queue.
class SnackFeed extends AudioWorkletProcessor {
  constructor() {
    super();
    this.q = [];
    this.at = 0;
    this.played = 0;
    this.sum = 0;
    this.port.onmessage = (e) => {
      if (e.data === 'count') this.port.postMessage({ played: this.played, sum: this.sum });
      else if (e.data === 'flush') { this.q = []; this.at = 0; } else this.q.push(e.data);
    };
  }
  process(inputs, outputs) {
    const l = outputs[0][0], r = outputs[0][1] || l, n = l.length;
    let k = 0;
    while (k < n && this.q.length) {
      const b = this.q[0];
      for (; k < n && this.at < b.length; k++, this.at += 2) {
        l[k] = b[this.at];
        r[k] = b[this.at + 1];
        this.sum += Math.abs(b[this.at]) + Math.abs(b[this.at + 1]);
      }
      if (this.at >= b.length) { this.q.shift(); this.at = 0; }
    }
    this.played += k;
    return true;
  }
}
registerProcessor('snack-feed', SnackFeed);
