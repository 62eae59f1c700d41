// A typed array that grows as it is filled, by doubling: filling it costs
// in proportion to what it ends up holding. The checker's geometry and the
// page's meshes are built in these.
export class Growing {
  constructor(Type, size = 1024) {
    this.array = new Type(size);
    this.length = 0;
  }

  // Room for `more` values past the length; the array that has it.
  room(more) {
    if (this.length + more > this.array.length) {
      let size = this.array.length * 2;
      while (size < this.length + more) {
        size *= 2;
      }
      const larger = new this.array.constructor(size);
      larger.set(this.array.subarray(0, this.length));
      this.array = larger;
    }
    return this.array;
  }

  append(values) {
    this.room(values.length);
    this.array.set(values, this.length);
    this.length += values.length;
  }

  push(value) {
    this.room(1);
    this.array[this.length++] = value;
  }

  // What it holds, in an array of its own length.
  done() {
    return this.array.slice(0, this.length);
  }
}
