import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { changeZoom, getZoomPercentage, MIN_ROOT_FONT_SIZE, useZoom } from './zoom';

const rootSize = () => document.documentElement.style.getPropertyValue('--root-font-size');

function ZoomProbe() {
  const { zoomIn, zoomOut, zoomPercentage } = useZoom();
  return (
    <div>
      <button type="button" onClick={zoomOut}>
        -
      </button>
      <span>{`Zoom ${zoomPercentage}%`}</span>
      <button type="button" onClick={zoomIn}>
        +
      </button>
    </div>
  );
}

async function press(name: string, times: number) {
  for (let i = 0; i < times; i++) await userEvent.click(screen.getByRole('button', { name }));
}

afterEach(() => document.documentElement.style.removeProperty('--root-font-size'));

describe('zoom percentage', () => {
  it.each([
    ['', 100],
    ['16px', 100],
    ['17px', 106],
    ['18px', 113],
    ['14px', 88],
    ['24px', 150],
    ['large', 100],
  ])('reads %j as %i%', (size, percentage) => {
    if (size) document.documentElement.style.setProperty('--root-font-size', size);
    expect(getZoomPercentage()).toBe(percentage);
  });
});

describe('zoom steps', () => {
  it('starts at 100% with nothing stored; "+" sets and stores 17px', async () => {
    render(<ZoomProbe />);
    expect(screen.getByText('Zoom 100%')).toBeInTheDocument();
    await press('+', 1);
    expect(rootSize()).toBe('17px');
    expect(localStorage.getItem('zoomLevel')).toBe('17px');
    expect(screen.getByText('Zoom 106%')).toBeInTheDocument();
  });

  it.each([
    ['-', 2, 'Zoom 88%', '14px'],
    ['+', 5, 'Zoom 131%', '21px'],
  ])('%s pressed %i times from 16px shows %s', async (button, times, text, size) => {
    render(<ZoomProbe />);
    await press(button, times);
    expect(screen.getByText(text)).toBeInTheDocument();
    expect(rootSize()).toBe(size);
  });

  it('never goes below the floor, however often "-" is pressed', async () => {
    render(<ZoomProbe />);
    await press('-', 20);
    expect(rootSize()).toBe(`${MIN_ROOT_FONT_SIZE}px`);
    expect(localStorage.getItem('zoomLevel')).toBe(`${MIN_ROOT_FONT_SIZE}px`);
    expect(screen.getByText('Zoom 50%')).toBeInTheDocument();
    await press('+', 1);
    expect(rootSize()).toBe('9px');
  });

  it('raises a size set below the floor by someone else on the next step', () => {
    document.documentElement.style.setProperty('--root-font-size', '3px');
    changeZoom(+1);
    expect(rootSize()).toBe('8px');
  });
});

describe('the stored zoom', () => {
  it('is brought back on mount', () => {
    localStorage.setItem('zoomLevel', '18px');
    render(<ZoomProbe />);
    expect(rootSize()).toBe('18px');
    expect(screen.getByText('Zoom 113%')).toBeInTheDocument();
  });

  it.each(['0px', '-4px', '2px', '0'])('%j is raised to the floor and stored again', (stored) => {
    localStorage.setItem('zoomLevel', stored);
    render(<ZoomProbe />);
    expect(rootSize()).toBe('8px');
    expect(localStorage.getItem('zoomLevel')).toBe('8px');
    expect(screen.getByText('Zoom 50%')).toBeInTheDocument();
  });

  it('that is not a size is applied unchanged, shows 100%, and the next step starts from 16px', async () => {
    localStorage.setItem('zoomLevel', 'huge');
    render(<ZoomProbe />);
    expect(rootSize()).toBe('huge');
    expect(screen.getByText('Zoom 100%')).toBeInTheDocument();
    await press('+', 1);
    expect(localStorage.getItem('zoomLevel')).toBe('17px');
  });

  it('is left alone by a mount when nothing is stored', () => {
    act(() => {
      render(<ZoomProbe />);
    });
    expect(rootSize()).toBe('');
  });
});
