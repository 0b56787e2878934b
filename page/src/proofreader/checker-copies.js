// A fresh copy of the checker's page-side code for every checker. The
// checker's code keeps its WebAssembly instance in module state, so a trap
// (after which that instance can never answer again) can only be left behind
// with a new copy of the code and a new instance. Here, outside the page,
// each copy is a new evaluation of the package's module; the page build
// replaces this file with a function that runs the same code anew.
import { readFileSync } from 'node:fs';

const index = import.meta.resolve('harper.js');
const glue = /from "(\.\/BinaryModule-[^"]+\.js)"/.exec(readFileSync(new URL(index), 'utf8'))[1];
const GLUE_URL = new URL(glue, index).href;

let copies = 0;

/** The checker's module exports, evaluated anew. */
export function freshCheckerCode() {
  copies += 1;
  return import(`${GLUE_URL}?copy=${copies}`);
}
