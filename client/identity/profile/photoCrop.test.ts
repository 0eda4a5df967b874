import { describe, expect, it } from 'vitest';
import { calculateDefaultCrop, cropSourceRect } from './photoCrop';

const shown = (naturalWidth: number, naturalHeight: number, width: number, height: number) => ({
  naturalWidth,
  naturalHeight,
  width,
  height,
});

describe('default crop', () => {
  it.each([
    ['landscape', shown(4000, 3000, 400, 300), 300, 300],
    ['portrait', shown(3000, 4000, 225, 300), 225, 225],
    ['square', shown(1000, 1000, 300, 300), 300, 300],
    // A square picture squeezed on screen keeps the displayed box: nothing is wider or taller.
    ['square shown unevenly', shown(500, 500, 280, 300), 280, 300],
  ])('%s: the largest top-left square', (_name, image, width, height) => {
    expect(calculateDefaultCrop(image)).toEqual({ unit: 'px', x: 0, y: 0, width, height, aspect: 1 });
  });
});

describe('crop source area', () => {
  it('4000 × 3000 shown 400 × 300: the default crop covers 3000 × 3000 of the original', () => {
    const image = shown(4000, 3000, 400, 300);
    expect(cropSourceRect(image, calculateDefaultCrop(image))).toEqual({ x: 0, y: 0, width: 3000, height: 3000 });
  });

  it('scales an offset crop by each axis', () => {
    const image = shown(4000, 3000, 400, 300);
    expect(cropSourceRect(image, { x: 50, y: 20, width: 100, height: 100 })).toEqual({ x: 500, y: 200, width: 1000, height: 1000 });
  });

  it('landscape: the width follows the crop height, portrait: the height follows the crop width', () => {
    // Uneven display scales show which side each dimension is taken from.
    const landscape = shown(2000, 1000, 400, 100);
    expect(cropSourceRect(landscape, { x: 0, y: 0, width: 80, height: 60 })).toEqual({ x: 0, y: 0, width: 600, height: 600 });
    const portrait = shown(1000, 2000, 100, 400);
    expect(cropSourceRect(portrait, { x: 10, y: 40, width: 60, height: 80 })).toEqual({ x: 100, y: 200, width: 600, height: 600 });
  });

  it('a square original takes each side from its own axis', () => {
    const square = shown(600, 600, 300, 300);
    expect(cropSourceRect(square, { x: 30, y: 60, width: 120, height: 120 })).toEqual({ x: 60, y: 120, width: 240, height: 240 });
  });
});
